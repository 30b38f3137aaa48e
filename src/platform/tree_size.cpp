// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tree_size.h"

#include <set>
#include <utility>

#include "platform/file_traversal.h"

namespace quillmoor::platform {

std::int64_t allocatedTreeBytes(const std::string& path, const std::atomic<bool>* stop) {
    FileTraversal walk(path, false);
    if (!walk.open()) return 0;
    std::int64_t total = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;  // files with more than one name
    while (const auto* entry = walk.read()) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        switch (entry->info) {
            case FileTraversal::Info::directoryPost:
            case FileTraversal::Info::directoryUnreadable:
            case FileTraversal::Info::directoryCycle:  // counted where the walk first entered it
            case FileTraversal::Info::noStatus:
                continue;
            case FileTraversal::Info::regular:
                if (entry->nlink > 1 && !linked.emplace(entry->dev, entry->ino).second) continue;
                break;
            default:
                break;
        }
        if (__builtin_add_overflow(total, entry->allocated, &total)) total = INT64_MAX;
    }
    return total;
}

}  // namespace quillmoor::platform
