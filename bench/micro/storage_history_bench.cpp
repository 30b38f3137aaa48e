// SPDX-License-Identifier: GPL-3.0-or-later
// The storage history at its largest: 61 days of entries with 200 folders and 40 rules each.
// Loading happens once per process, growth and one append after every scan.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/storage/history_store.h"
#include "support/atomic_file.h"

namespace {

using namespace quillmoor;

// Generated daily entries feed three benchmarks: opening a `HistoryStore` on a file, computing
// growth from entries in memory, and appending through an open store. The file comes from a
// fixture shared by the first and last of these. Entries and the store's clock both count from the
// fixed `today`, so their ages do not depend on when the benchmark runs.
constexpr double day = 86'400;
constexpr double today = 1'797'000'000;

HistoryEntry entryFor(int daysAgo) {
    HistoryEntry e;
    e.date = Date::fromUnix(today - daysAgo * day);
    for (const CategoryID id : allCategoryIDs) e.categories[id] = 40'000'000'000LL + daysAgo * 1'000'000LL;
    for (int r = 0; r < 40; ++r) e.perRule["Rule number " + std::to_string(r)] = 1'000'000LL * (r + 1) * (70 - daysAgo);
    // Ten parts to a project. Folders grow by `f % 7` million bytes a day: part 3 gains 3,000,000,
    // part 7 stays level.
    for (int f = 0; f < 200; ++f)
        e.folders["/home/someone/Projects/project-" + std::to_string(f / 10) + "/part-" + std::to_string(f)] =
            2'000'000LL * (f + 1) + (60 - daysAgo) * 1'000'000LL * (f % 7);
    return e;
}

struct Fixture {
    std::string folder;
    std::string file;
    Fixture() {
        char name[] = "/tmp/quillmoor-history-bench-XXXXXX";
        folder = ::mkdtemp(name);
        file = folder + "/history.json";
        Json array = Json::array();
        // Oldest first, from 60 days ago to today, 61 entries.
        for (int d = 60; d >= 0; --d) array.push_back(toJson(entryFor(d)));
        writeFileAtomically(file, json::dump(array));
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// Created on first use and destroyed at exit, which removes the folder.
Fixture& fixture() {
    static Fixture f;
    return f;
}

HistoryStore::Clock clock() {
    return [] { return Date::fromUnix(today); };
}

void BM_HistoryLoad(benchmark::State& state) {
    for (auto _ : state) {
        HistoryStore store(fixture().file, clock());
        benchmark::DoNotOptimize(&store);
    }
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

void BM_HistoryGrowth(benchmark::State& state) {
    std::vector<HistoryEntry> history;
    // Stops at yesterday because today's entry is passed separately as `current`.
    for (int d = 60; d >= 1; --d) history.push_back(entryFor(d));
    const HistoryEntry current = entryFor(0);
    for (auto _ : state) benchmark::DoNotOptimize(HistoryStore::growth(history, current));
}
BENCHMARK(BM_HistoryGrowth)->Unit(benchmark::kMicrosecond);

// One append through the store's queue: copy, prune, encode and an atomic write with fsync.
void BM_HistoryAppend(benchmark::State& state) {
    // The library may call this function several times while settling the iteration count; statics
    // keep it to one application, whose arguments must outlive it.
    static int argc = 1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
    HistoryStore store(fixture().file, clock());
    const HistoryEntry entry = entryFor(0);
    // Waiting here finishes each append before the next begins, so its write is part of the
    // measured time.
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(store.append(entry)));
}
BENCHMARK(BM_HistoryAppend)->Unit(benchmark::kMillisecond);

}  // namespace
