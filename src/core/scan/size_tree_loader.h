// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SizeTreeLoader: a fresh size tree of one folder, for folders deeper than the scan's tree or
// outside the home folder. Runs an ordinary walk with no rules and returns its tree.
//
// Never fails: a relative path, "/", anything on the system volume ("/System" in any letter case),
// a load cancelled through `stop`, or a walk that ends without its result give the empty node (the
// path as passed, 0 bytes, no children). A stop request cancels the walk (no further folder is
// started) and may come from any thread; the walk's stream is told on the awaiting thread. Await
// from a thread with a Qt event loop.

#include <QCoro/QCoroTask>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/scan/scan_extras.h"
#include "core/scan/scan_queues.h"
#include "core/scan/scan_types.h"
#include "support/async_stream.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

struct SizeTreeLoader {
    // `queues`: where the walk runs; `depth`: how many levels below the folder the tree records
    // (0 is the folder itself); `excluded`: folders never entered (absolute paths), so they count nothing.
    static QCoro::Task<SizeNode> subtree(std::shared_ptr<ScanQueues> queues, std::string at, int depth,
                                         std::string protectedHome, QualityOfService priority,
                                         std::stop_token stop = {}, std::vector<std::string> excluded = {});
    // True when subtree() answers the empty node without walking.
    static bool refuses(const std::string& path);
    // The second half of subtree(): the tree that the walk of `at` streams, or the empty node.
    static QCoro::Task<SizeNode> treeFrom(AsyncStream<ScanEvent> stream, std::string at, std::stop_token stop);
};

}  // namespace quillmoor
