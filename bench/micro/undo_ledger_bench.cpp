// SPDX-License-Identifier: GPL-3.0-or-later
// Recording one batch of 20,000 moves in the undo ledger and saving it, as a clean does after its
// moves: every move already has its two journal lines, which the save folds into the ledger. The
// argument is how many entries of earlier batches the ledger holds already. The journal and the
// ledger are made outside the timed region, each iteration in a fresh temporary folder.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clean/undo_ledger.h"

namespace {

using namespace quillmoor;
namespace fs = std::filesystem;

constexpr int batchSize = 20'000;

void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "quillmoor-undo-ledger-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

std::vector<LedgerEntry> batch(int count, const std::string& tag) {
    const QUuid id = QUuid::createUuid();
    const Date now = Date::now();
    std::vector<LedgerEntry> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        LedgerEntry e;
        e.id = QUuid::createUuid();
        e.batch = id;
        e.original = "/home/user/junk/" + tag + "/f" + std::to_string(i);
        e.trashed = "/home/user/.local/share/Trash/files/" + tag + "-f" + std::to_string(i);
        e.bytes = 4096;
        e.date = now;
        e.inode = 1000 + i;
        e.isDirectory = false;
        e.device = 2049;
        e.size = 10;
        e.changeTime = 1'700'000'000'000'000'000;
        e.deletionDate = "2026-12-15T10:00:00";
        out.push_back(std::move(e));
    }
    return out;
}

void recordBatch(benchmark::State& state) {
    ensureApp();
    const int earlier = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string pattern = (fs::temp_directory_path() / "quillmoor-ledger-bench-XXXXXX").string();
        const std::string root = ::mkdtemp(pattern.data());
        {
            auto ledger = std::make_unique<UndoLedger>(root + "/ledger.json");
            if (earlier > 0 && QCoro::waitFor(ledger->record(batch(earlier, "earlier")))) std::abort();
            auto entries = batch(batchSize, "now");
            for (const auto& e : entries) {
                if (ledger->journalMoving(e)) std::abort();
                ledger->journalMoved(e);
            }
            state.ResumeTiming();
            if (QCoro::waitFor(ledger->record(std::move(entries)))) state.SkipWithError("the ledger was not saved");
            state.PauseTiming();
        }
        fs::remove_all(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
}
BENCHMARK(recordBatch)->Arg(0)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
