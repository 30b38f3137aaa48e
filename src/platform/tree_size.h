// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The allocated size of a folder tree, summed by one direct walk on the calling thread: cheaper
// than a parallel scan for the many small folders apps keep. Same size policy as the walker:
// st_blocks * 512, links never followed, one device, hard links counted once per call.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/take_rule.h"

namespace quillmoor::platform {

struct TreeSize {
    std::int64_t bytes = 0;
    // Of `bytes`, what removing the tree's entries one by one could not take (see take_rule.h):
    // an entry that stays keeps the folders above it. The root's own holder is taken to let it go.
    std::int64_t unremovable = 0;
    Hold hold = {};  // why, when something stays
};

// The bytes of `path` and everything below it (a file or link: its own size). 0 when it has no
// status. Stops early, with what it counted so far, once `stop` is set. With a `known` hold (what
// a scan found), the hold told is the first one met that tells something else, when there is one.
// `whole`: the tree goes by one rename (to the Trash), so anything held inside keeps all of it
// (see TakeReach).
TreeSize measuredTree(const std::string& path, const std::atomic<bool>* stop = nullptr, const Hold& known = {},
                      bool whole = false);
inline std::int64_t allocatedTreeBytes(const std::string& path, const std::atomic<bool>* stop = nullptr) {
    return measuredTree(path, stop).bytes;
}

}  // namespace quillmoor::platform
