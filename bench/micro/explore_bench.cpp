// SPDX-License-Identifier: GPL-3.0-or-later
// The ring chart of a large folder: laying out a 100,000-node tree (after the screen's cut to two
// levels, and without it), and hit-testing a point against its arcs. The whole 100,000 nodes sit on the two levels
// the layout reads, so nothing is left out by the cut.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "core/storage/explore.h"

namespace {

using quillmoor::SizeNode;

// 316 children of 316 grandchildren each (99,856 nodes), sizes spread over four magnitudes.
SizeNode bigTree() {
    std::mt19937_64 rng(7);
    SizeNode root{"/home/u", 0, {}};
    for (int i = 0; i < 316; ++i) {
        SizeNode child{root.path + "/folder" + std::to_string(i), 0, {}};
        for (int j = 0; j < 316; ++j) {
            const std::int64_t bytes =
                static_cast<std::int64_t>(std::pow(10.0, 3 + static_cast<double>(rng() % 4000) / 1000.0));
            child.children.push_back(SizeNode{child.path + "/item" + std::to_string(j), bytes, {}});
            child.bytes += bytes;
        }
        root.bytes += child.bytes;
        root.children.push_back(std::move(child));
    }
    // Sorted as a scan stores it; the screen's removals then reorder a few folders.
    return quillmoor::trimmed(root, 2, {});
}

void Layout(benchmark::State& state) {
    const SizeNode tree = bigTree();
    std::map<std::string, std::int64_t> removed;
    for (int i = 0; i < 20; ++i)
        removed["/home/u/folder" + std::to_string(i * 15) + "/item" + std::to_string(i)] = 1000;
    for (auto _ : state) {
        const SizeNode shown = quillmoor::trimmed(tree, 2, removed);
        benchmark::DoNotOptimize(quillmoor::Explore::layout(shown));
    }
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

void LayoutOnly(benchmark::State& state) {
    const SizeNode tree = bigTree();
    for (auto _ : state) benchmark::DoNotOptimize(quillmoor::Explore::layout(tree));
}
BENCHMARK(LayoutOnly)->Unit(benchmark::kMillisecond);

void HitTest(benchmark::State& state) {
    const auto segments = quillmoor::Explore::layout(quillmoor::trimmed(bigTree(), 2, {}));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::vector<std::pair<double, double>> points(4096);
    for (auto& p : points) p = {coordinate(rng), coordinate(rng)};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [x, y] = points[i++ & 4095];
        benchmark::DoNotOptimize(quillmoor::Explore::hit(segments, x, y));
    }
    state.counters["segments"] = static_cast<double>(segments.size());
}
BENCHMARK(HitTest)->Unit(benchmark::kNanosecond);

}  // namespace
