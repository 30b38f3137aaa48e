// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/size_tree_loader.h"

#include <QObject>
#include <algorithm>
#include <chrono>
#include <memory>

#include "core/scan/walker.h"
#include "support/path_text.h"
#include "support/queued_call.h"

namespace quillmoor {

bool SizeTreeLoader::refuses(const std::string& path) {
    if (!path.starts_with('/') || path == "/") return true;
    const std::string lower = asciiLower(path);
    return lower == "/system" || lower.starts_with("/system/");
}

QCoro::Task<SizeNode> SizeTreeLoader::subtree(std::shared_ptr<ScanQueues> queues, std::string at, int depth,
                                              std::string protectedHome, QualityOfService priority,
                                              std::stop_token stop, std::vector<std::string> excluded) {
    if (refuses(at) || stop.stop_requested()) co_return SizeNode{at, 0, {}};

    Walker walker(std::move(queues), at, RuleMatcher({}, [](const RuleFilter&, const std::string&) { return false; }),
                  std::chrono::milliseconds(33), std::move(protectedHome));
    walker.treeDepth = depth;
    walker.priority = priority;
    walker.excluded = std::move(excluded);
    co_return co_await treeFrom(walker.scan(), at, std::move(stop));
}

QCoro::Task<SizeNode> SizeTreeLoader::treeFrom(AsyncStream<ScanEvent> stream, std::string at, std::stop_token stop) {
    const SizeNode empty{at, 0, {}};
    // A QCoro task cannot be cancelled from outside: the walk stops only when asked through `stop`.
    // The request may come from any thread, but the stream runs its termination handler on the
    // thread that cancels it, which must be this one: post the cancel here. Once this frame ends,
    // `here` is gone and Qt discards a cancel still queued for it.
    const auto here = std::make_unique<QObject>();
    QObject* target = here.get();
    const std::stop_callback stopWalk(stop, [target, &stream] { postQueued(target, [&stream] { stream.cancel(); }); });
    while (auto event = co_await stream.next()) {
        if (auto* finished = std::get_if<ScanFinished>(&*event)) {
            if (stop.stop_requested()) co_return empty;
            co_return std::move(finished->extras.tree);
        }
    }
    co_return empty;
}

}  // namespace quillmoor
