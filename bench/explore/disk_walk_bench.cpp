// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-disk walk of the explore screen, as it runs there: the roots listed from the base
// folders and the users folder (the home folder left out), then each root walked in turn six
// levels deep at user-initiated priority, the home folder's real path never entered. Prints one
// JSON line with "roots", "nodes", "bytes" and "seconds" (the walks alone).
//
//   quillmoor-disk-walk-bench [HOME]      (HOME defaults to $HOME)

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/views/explore/explore_rules.h"
#include "core/scan/scan_queues.h"
#include "core/scan/size_tree_loader.h"
#include "core/storage/explore.h"

using namespace quillmoor;

namespace {

std::size_t count(const SizeNode& node) {
    std::size_t n = 1;
    for (const auto& c : node.children) n += count(c);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const auto scanQueues = std::make_shared<ScanQueues>();  // one set for every round, as the app has
    QCoreApplication app(argc, argv);
    const char* envHome = std::getenv("HOME");
    const std::string home = argc > 1 ? argv[1] : envHome ? envHome : "/root";
    std::vector<std::string> excluded{home};
    if (char* real = ::realpath(home.c_str(), nullptr)) {
        excluded.emplace_back(real);
        std::free(real);
    }
    const auto roots = ExploreRules::rootsOutsideHome(
        Explore::wholeDiskRoots(Explore::wholeDiskBase, std::string(Explore::usersFolder), home), home);
    const auto start = std::chrono::steady_clock::now();
    std::size_t nodes = 0;
    std::int64_t bytes = 0;
    for (const auto& root : roots) {
        const SizeNode tree = QCoro::waitFor(
            SizeTreeLoader::subtree(scanQueues, root, 6, home, QualityOfService::userInitiated, {}, excluded));
        nodes += count(tree);
        bytes += tree.bytes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string listed;
    for (const auto& root : roots) listed += (listed.empty() ? "\"" : ", \"") + root + "\"";
    std::printf("{\"roots\": [%s], \"nodes\": %zu, \"bytes\": %lld, \"seconds\": %.3f}\n", listed.c_str(), nodes,
                static_cast<long long>(bytes), seconds);
    return 0;
}
