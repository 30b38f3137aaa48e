#include "core/scan/size_tree_loader.h"

#include <algorithm>
#include <chrono>

#include "core/scan/walker.h"
#include "support/path_text.h"

namespace quillmoor {

bool SizeTreeLoader::refuses(const std::string& path) {
    if (!path.starts_with('/') || path == "/") return true;
    const std::string lower = asciiLower(path);
    return lower == "/system" || lower.starts_with("/system/");
}

QCoro::Task<SizeNode> SizeTreeLoader::subtree(std::string at, int depth, std::string protectedHome,
                                              QualityOfService priority, std::stop_token stop) {
    const SizeNode empty{at, 0, {}};
    if (refuses(at) || stop.stop_requested()) co_return empty;

    Walker walker(at, RuleMatcher({}, [](const RuleFilter&, const std::string&) { return false; }),
                  std::chrono::milliseconds(33));
    walker.treeDepth = depth;
    walker.protectedHome = std::move(protectedHome);
    walker.priority = priority;
    auto stream = walker.scan();
    // A QCoro task cannot be cancelled from outside: the walk stops only when asked through `stop`.
    const std::stop_callback stopWalk(stop, [&stream] { stream.cancel(); });
    while (auto event = co_await stream.next()) {
        if (auto* finished = std::get_if<ScanFinished>(&*event)) {
            if (stop.stop_requested()) co_return empty;
            co_return std::move(finished->extras.tree);
        }
    }
    co_return empty;
}

}  // namespace quillmoor
