// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of matching one home-relative path against the built-in rule book, on a mix of paths shaped
// like a real home folder: deep dependency trees, caches, documents, pictures and dot folders.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/rules/rule_book.h"
#include "core/rules/rule_matcher.h"

namespace {

using quillmoor::RuleBook;
using quillmoor::RuleFilter;
using quillmoor::RuleMatcher;

// A fixed, shuffled set of sample paths is run through a `RuleMatcher` built from the bundled
// rules. One benchmark asks for the match of each path, the other cuts each path to its parent
// folder and asks whether anything below it may match. Both prepare matcher and paths before the
// loop, go through the full set in every iteration and report the time for one path.
struct Sample {
    std::string relative;
    std::string absolute;
    bool isDirectory;
};

// Yields 800 + 600 + 900 + 300 = 2,600 samples, the same on each call because the seed is fixed.
std::vector<Sample> homeLikePaths() {
    std::mt19937 rng(42);
    std::vector<Sample> out;
    const auto add = [&](std::string rel, bool dir) { out.push_back({rel, "/home/user/" + rel, dir}); };
    const char* packages[] = {"react", "lodash", "@babel/core", "typescript", "webpack", "eslint", "jest", "chalk"};
    for (int i = 0; i < 400; ++i) {
        // Files deep inside dependency trees of projects (the bulk of a developer's home).
        std::string p = "code/project" + std::to_string(i % 12) + "/node_modules/" + packages[i % 8] + "/lib/internal/";
        add(p + "file" + std::to_string(rng() % 1000) + ".js", false);
        // Drops the trailing slash to give the folder itself. Package and project repeat together
        // every 24 rounds, so the 400 folder samples hold 24 distinct paths.
        add(p.substr(0, p.size() - 1), true);
    }
    for (int i = 0; i < 200; ++i) {
        add(".cache/mozilla/firefox/abc.default/cache2/entries/" + std::to_string(rng()), false);
        add(".local/share/gnome-shell/extensions/ext" + std::to_string(i % 20) + "/schemas/gschemas.compiled", false);
        add(".config/Code/User/workspaceStorage/" + std::to_string(rng() % 100) + "/state.vscdb", false);
    }
    for (int i = 0; i < 300; ++i) {
        add("Documents/Projects/Report " + std::to_string(i) + "/draft-" + std::to_string(i % 7) + ".odt", false);
        add("Pictures/Camera/2024/IMG_" + std::to_string(1000 + i) + ".jpg", false);
        add("Music/Artist " + std::to_string(i % 30) + "/Album/track" + std::to_string(i % 12) + ".flac", false);
    }
    for (int i = 0; i < 100; ++i) {
        add("Downloads/file" + std::to_string(i) + (i % 3 ? ".pdf" : ".deb"), false);
        add("code/project" + std::to_string(i % 12) + "/src/module" + std::to_string(i) + ".ts", false);
        add("Library/Caches/com.example.app" + std::to_string(i % 10) + "/Cache.db", false);
    }
    // Mixes the groups so that the matcher does not meet long runs of similar paths.
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

// The filter callback answers false at once, so no filter does any disk work inside the timing.
RuleMatcher builtInMatcher() {
    return RuleMatcher(RuleBook::bundled().rules, [](const RuleFilter&, const std::string&) { return false; });
}

void BM_Match(benchmark::State& state) {
    const RuleMatcher matcher = builtInMatcher();
    const auto paths = homeLikePaths();
    for (auto _ : state) {
        for (const auto& s : paths) benchmark::DoNotOptimize(matcher.match(s.relative, s.absolute, s.isDirectory));
    }
    // The two flags turn the count into elapsed time divided by paths and iterations: 2,600 paths
    // in 1.3 ms show as 500 ns.
    state.counters["time_per_path"] = benchmark::Counter(
        static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Match);

void BM_MayMatchBelow(benchmark::State& state) {
    const RuleMatcher matcher = builtInMatcher();
    std::vector<std::string> folders;
    // Every sample contains a slash, so `Downloads/file3.deb` becomes `Downloads`. Repeated
    // folders are kept, which leaves as many queries as there are samples.
    for (const auto& s : homeLikePaths()) folders.emplace_back(s.relative.substr(0, s.relative.rfind('/')));
    for (auto _ : state) {
        for (const auto& f : folders) benchmark::DoNotOptimize(matcher.mayMatchBelow(f));
    }
    state.counters["time_per_path"] =
        benchmark::Counter(static_cast<double>(folders.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MayMatchBelow);

}  // namespace
