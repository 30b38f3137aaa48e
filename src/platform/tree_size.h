// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The allocated size of a folder tree, summed by one direct walk on the calling thread: cheaper
// than a parallel scan for the many small folders apps keep. Same size policy as the walker:
// st_blocks * 512, links never followed, one device, hard links counted once per call.

#include <atomic>
#include <cstdint>
#include <string>

namespace quillmoor::platform {

// The bytes of `path` and everything below it (a file or link: its own size). 0 when it has no
// status. Stops early, with what it counted so far, once `stop` is set.
std::int64_t allocatedTreeBytes(const std::string& path, const std::atomic<bool>* stop = nullptr);

}  // namespace quillmoor::platform
