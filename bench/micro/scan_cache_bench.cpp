// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and loading a large scan cache: 50,000 items across 40 findings plus a size tree of 5,000
// nodes. Loading is on the start-up path (the last scan is shown at once).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/scan_cache.h"

namespace {

using namespace quillmoor;

// One large `ScanCacheContents` is generated, kept for the life of the process and used by both
// benchmarks. Saving writes it again and again to a file in a temporary folder; loading writes it
// once and then reads it back in each iteration. The sizes below set the number of items and
// findings and limit the size tree.
constexpr int findingCount = 40;
constexpr int itemCount = 50'000;
constexpr int treeNodes = 5'000;

ScanCacheContents makeContents() {
    ScanCacheContents c;
    for (int f = 0; f < findingCount; ++f) {
        Rule rule;
        rule.id = "rule" + std::to_string(f);
        rule.name = "Rule number " + std::to_string(f);
        rule.explanation = "Data that the application rebuilds on demand when it is needed again.";
        rule.symbol = "folder.badge.gearshape";
        rule.safety = Safety::safe;
        rule.action = CleanAction::deleteRegenerable;
        rule.patterns = {"Library/Caches/*", ".cache/*"};
        std::vector<FindingItem> items;
        // Stepping by 40 deals the items out like cards: finding 3 takes 3, 43, 83 and so on,
        // 1,250 in all, and no number is used twice. It also means `i % 10` is the same throughout
        // a finding, so the idle text is on every item of findings 0, 10, 20 and 30 and on no
        // others.
        for (int i = f; i < itemCount; i += findingCount) {
            const std::string name = "com.example.application-" + std::to_string(i);
            items.push_back({"/home/someone/.cache/" + rule.id + "/" + name, name, 4096LL * (i % 977 + 1),
                             static_cast<std::uint64_t>(1'000'000 + i), Date::fromReference(700'000'000.0 + i * 0.5),
                             i % 3 == 0, i % 10 == 0 ? std::optional<std::string>("3 months idle") : std::nullopt,
                             false, i % 2 == 0});
        }
        // The rule is moved only here because the item paths above still read its id.
        c.findings.push_back(Finding(std::move(rule), std::move(items)));
    }
    c.summary = {812'345, 123'456'789'012, 17, 12.5};
    c.disk = {994'662'584'320, 312'345'678'901};

    ScanExtras extras;
    extras.tree = {"/home/someone", 123'456'789'012, {}};
    // Starts at 1 for the root. A full top-level folder adds 1 + 10 * 10 = 101, so the count is
    // 4,950 when the last one begins, and the limit leaves that one five subfolders instead of
    // ten.
    int made = 1;
    // 50 top-level folders, 10 below each, the rest spread one level further down.
    for (int a = 0; a < 50 && made < treeNodes; ++a, ++made) {
        SizeNode top{extras.tree.path + "/folder" + std::to_string(a), 1'000'000'000LL - a, {}};
        for (int b = 0; b < 10 && made < treeNodes; ++b, ++made) {
            SizeNode mid{top.path + "/sub" + std::to_string(b), 50'000'000LL - b, {}};
            for (int d = 0; d < 9 && made < treeNodes; ++d, ++made) {
                mid.children.push_back({mid.path + "/leaf" + std::to_string(d), 2'000'000LL - d, {}});
            }
            top.children.push_back(std::move(mid));
        }
        extras.tree.children.push_back(std::move(top));
    }
    for (int i = 0; i < 200; ++i) {
        extras.topFiles.push_back({"/home/someone/Movies/film" + std::to_string(i) + ".mkv", 200'000'000LL - i,
                                   Date::fromReference(600'000'000.0 + i), FileKind::video});
    }
    // Reads the first top file, so it must come before `extras` is moved away.
    extras.kinds[FileKind::video] = {200, 30'000'000'000, extras.topFiles[0]};
    c.extras = std::move(extras);
    return c;
}

const ScanCacheContents& contents() {
    static const ScanCacheContents c = makeContents();
    return c;
}

// Both benchmarks share this one path. `mkdtemp` fills in the name in place, hence the writable
// array.
std::string cacheFile() {
    static const std::string file = [] {
        char folder[] = "/tmp/quillmoor-cache-bench-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        return std::string(folder) + "/scan-cache.json";
    }();
    return file;
}

void BM_SaveScanCache(benchmark::State& state) {
    const ScanCache cache(cacheFile());
    for (auto _ : state) cache.save(contents());
    state.counters["bytes"] = static_cast<double>(ScanCache::encode(contents()).size());
}
BENCHMARK(BM_SaveScanCache)->Unit(benchmark::kMillisecond);

void BM_LoadScanCache(benchmark::State& state) {
    const ScanCache cache(cacheFile());
    // Saved here so that loading also works when the save benchmark is filtered out.
    cache.save(contents());
    for (auto _ : state) {
        auto loaded = cache.load();
        // A failed load would be quick and pass for a good time, so it is reported as an error.
        if (!loaded || loaded->findings.size() != findingCount) state.SkipWithError("the cache did not load");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadScanCache)->Unit(benchmark::kMillisecond);

}  // namespace
