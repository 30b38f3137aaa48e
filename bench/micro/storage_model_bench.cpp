// SPDX-License-Identifier: GPL-3.0-or-later
// Building the storage snapshot and the Documents breakdown from a size tree of 100,000 nodes, as
// the post-scan measuring and the storage screen do.

#include <benchmark/benchmark.h>

#include <string>

#include "core/storage/documents_breakdown.h"
#include "core/storage/storage_model.h"

namespace {

using namespace quillmoor;

constexpr int targetNodes = 100'000;

// A home folder with the Linux folders other categories claim, then wide project trees down to the
// tree's depth limit until the node count is reached. Children are listed largest first.
SizeNode makeTree() {
    const std::string home = "/home/someone";
    SizeNode root{home, 0, {}};
    int nodes = 1;
    for (const char* top : {".cache", ".local", ".config", ".cargo", ".rustup", ".android", ".var", "snap", "go",
                            "Documents", "Downloads", "Pictures", "Music", "Videos"}) {
        root.children.push_back({home + "/" + top, 0, {}});
        ++nodes;
    }
    root.children[1].children.push_back({home + "/.local/share", 0, {}});
    root.children[1].children[0].children.push_back({home + "/.local/share/Trash", 5'000'000'000, {}});
    nodes += 2;
    for (int p = 0; nodes < targetNodes; ++p) {
        SizeNode project{home + "/Projects-" + std::to_string(p), 0, {}};
        ++nodes;
        for (int a = 0; a < 20 && nodes < targetNodes; ++a) {
            SizeNode level{project.path + "/m" + std::to_string(a), 0, {}};
            ++nodes;
            for (int b = 0; b < 50 && nodes < targetNodes; ++b, ++nodes)
                level.children.push_back({level.path + "/f" + std::to_string(b), 1'048'576LL * (b + 1), {}});
            project.children.push_back(std::move(level));
        }
        root.children.push_back(std::move(project));
    }
    const auto total = [](auto& self, SizeNode& node) -> std::int64_t {
        for (SizeNode& child : node.children) node.bytes += self(self, child);
        if (node.bytes == 0) node.bytes = 1'048'576;
        return node.bytes;
    };
    total(total, root);
    return root;
}

void BM_StorageBuildAndBreakdown(benchmark::State& state) {
    ScanExtras extras;
    extras.tree = makeTree();
    extras.kinds[FileKind::video] = {12, 40'000'000'000, std::nullopt};
    extras.kinds[FileKind::document] = {4000, 9'000'000'000, std::nullopt};
    SystemPlaces places;  // nothing outside the tree: only the tree's part of measuring
    places.homeTrash = ".local/share/Trash";
    places.strictLogs.clear();
    places.volumeLogs.clear();
    for (auto _ : state) {
        const auto measured = StorageModel::measurePieces(extras.tree.path, extras.tree, true, places);
        StorageInputs in;
        in.volumeTotal = 1'000'000'000'000;
        in.volumeUsed = 600'000'000'000;
        in.documents = StorageModel::documents(extras.tree.bytes, extras.tree, *places.homeTrash);
        in.developer = StorageModel::developer(extras.tree);
        in.appData = measured.appData;
        in.pieceSizes = measured.pieces;
        const StorageSnapshot snapshot = StorageModel::build(in);
        benchmark::DoNotOptimize(
            DocumentsBreakdown::rows(snapshot.categories.front().bytes, extras, *places.homeTrash));
    }
}
BENCHMARK(BM_StorageBuildAndBreakdown)->Unit(benchmark::kMillisecond);

}  // namespace
