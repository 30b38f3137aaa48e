// SPDX-License-Identifier: GPL-3.0-or-later
// Cleaning 10,000 small files: as 100 folder items or as 10,000 file items, deleted outright or
// moved to the Trash with their ledger records (one save per batch). Each iteration builds a
// fresh tree in a temporary home folder outside the timed region.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clean/cleaner.h"

namespace {

using namespace quillmoor;
namespace fs = std::filesystem;

// Four registered benchmarks call `run` with a different mix of item shape and clean action. For
// each iteration `run` builds a `Tree` on disk, points a Trash, an undo ledger and a `Cleaner` at
// it, and asks the tree for its contents as clean items. Only the wait for `clean` is timed;
// building and removal happen while the timer is paused.
constexpr int folders = 100;
constexpr int filesPerFolder = 100;

// `QCoreApplication` keeps a reference to `argc` and uses `argv` for its whole life, so these are
// static like the app itself. The instance check lets every benchmark call this.
void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "quillmoor-clean-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

struct Tree {
    std::string root;
    std::string home;
    Tree() {
        std::string pattern = (fs::temp_directory_path() / "quillmoor-clean-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        home = root + "/home";
        fs::create_directories(home + "/junk");
        for (int d = 0; d < folders; ++d) {
            const std::string folder = home + "/junk/d" + std::to_string(d);
            ::mkdir(folder.c_str(), 0755);
            for (int i = 0; i < filesPerFolder; ++i) {
                const int fd = ::open((folder + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
                // A failed `open` gives -1, which makes this write fail too, so either error
                // aborts the run.
                if (::write(fd, "0123456789", 10) != 10) std::abort();
                ::close(fd);
            }
        }
    }
    ~Tree() { fs::remove_all(root); }

    std::vector<CleanItem> items(bool asFolders, CleanAction action) const {
        Rule rule;
        rule.id = "junk";
        rule.action = action;
        // The pattern has to reach the same depth as the paths pushed below: one level for
        // folders, two for files.
        rule.patterns = {asFolders ? "junk/*" : "junk/*/*"};
        std::vector<CleanItem> out;
        for (int d = 0; d < folders; ++d) {
            const std::string folder = home + "/junk/d" + std::to_string(d);
            if (asFolders) {
                // The folder's size is passed in as 4096 * 100 = 409,600 and does not follow
                // `filesPerFolder`.
                out.push_back({*pickItem(folder, 4096 * 100), rule});
                continue;
            }
            for (int i = 0; i < filesPerFolder; ++i)
                out.push_back({*pickItem(folder + "/f" + std::to_string(i)), rule});
        }
        return out;
    }
};

void run(benchmark::State& state, bool asFolders, CleanAction action) {
    ensureApp();
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that `reset` can delete the tree while the timer is paused; a plain
        // local would be destroyed after timing resumes. Trash and ledger lie under its root and
        // go with it.
        auto tree = std::make_unique<Tree>();
        const platform::Trash trash(tree->home + "/.local/share/Trash");
        auto ledger =
            std::make_shared<UndoLedger>(tree->root + "/support/ledger.json", 604800, &Date::now, trash, tree->home);
        GateEnvironment env;
        env.trash = trash;
        env.appRoots = std::vector<std::string>{};
        const Cleaner cleaner(
            SafetyGate(tree->home, tree->home, env), ledger, [] { return std::int64_t{0}; }, trash);
        auto items = tree->items(asFolders, action);
        state.ResumeTiming();

        const CleanReport report = QCoro::waitFor(cleaner.clean(std::move(items), [](const CleanProgress&) {}));

        state.PauseTiming();
        if (!report.failures.empty()) state.SkipWithError(report.failures.begin()->second.c_str());
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = asFolders ? folders : folders * filesPerFolder;
}

void BM_DeleteFolders(benchmark::State& s) {
    run(s, true, CleanAction::deleteRegenerable);
}
void BM_DeleteFiles(benchmark::State& s) {
    run(s, false, CleanAction::deleteRegenerable);
}
void BM_TrashFolders(benchmark::State& s) {
    run(s, true, CleanAction::trash);
}
void BM_TrashFiles(benchmark::State& s) {
    run(s, false, CleanAction::trash);
}

// The iteration count is fixed because each one also creates 10,000 files off the clock, which the
// library would not count when choosing a number itself.
BENCHMARK(BM_DeleteFolders)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TrashFolders)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TrashFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
