#pragma once

// SizeTreeLoader: a fresh size tree of one folder, for folders deeper than the scan's tree or
// outside the home folder. Runs an ordinary walk with no rules and returns its tree.
//
// Never fails: a relative path, "/", anything on the system volume ("/System" in any letter case),
// or a walk that ends without its result give the empty node (the path as passed, 0 bytes, no
// children). Destroying the awaiting coroutine cancels the walk. Await from a thread with a Qt
// event loop.

#include <QCoro/QCoroTask>
#include <string>

#include "core/scan/scan_extras.h"
#include "core/support/dispatch_queue.h"

namespace quillmoor {

struct SizeTreeLoader {
    // `depth`: how many levels below the folder the tree records (0 is the folder itself).
    static QCoro::Task<SizeNode> subtree(std::string at, int depth, std::string protectedHome,
                                         QualityOfService priority);
    // True when subtree() answers the empty node without walking.
    static bool refuses(const std::string& path);
};

}  // namespace quillmoor
