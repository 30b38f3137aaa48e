// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tree_size.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "platform/file_traversal.h"
#include "platform/removal_rights.h"

namespace quillmoor::platform {

TreeSize measuredTree(const std::string& path, const std::atomic<bool>* stop) {
    FileTraversal walk(path, false);
    if (!walk.open()) return {};
    const RemovalRights rights = RemovalRights::current();
    std::vector<FolderRights> rightsAt;  // of the folder at each level
    std::int64_t total = 0;
    std::int64_t removable = 0;  // bytes of the files that may go
    bool stuck = false;          // some entry may not
    const auto mayRemove = [&](const FileTraversal::Entry& entry) {
        return entry.level == 0 || rightsAt[static_cast<std::size_t>(entry.level - 1)].mayRemove(entry.owner);
    };
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;  // files with more than one name
    while (const auto* entry = walk.read()) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        switch (entry->info) {
            case FileTraversal::Info::directoryUnreadable:
            case FileTraversal::Info::noStatus:
                stuck = true;  // what cannot be listed or looked at cannot be removed
                continue;
            case FileTraversal::Info::directoryPost:
            case FileTraversal::Info::directoryCycle:  // counted where the walk first entered it
                continue;
            case FileTraversal::Info::directory: {
                const auto level = static_cast<std::size_t>(entry->level);
                if (rightsAt.size() <= level) rightsAt.resize(level + 1);
                rightsAt[level] = rights.folder(entry->mode, entry->owner, entry->group);
                if (!mayRemove(*entry)) stuck = true;
                break;
            }
            case FileTraversal::Info::regular:
                if (entry->nlink > 1 && !linked.emplace(entry->dev, entry->ino).second) continue;
                [[fallthrough]];
            default:
                if (!mayRemove(*entry)) {
                    stuck = true;
                } else if (__builtin_add_overflow(removable, entry->allocated, &removable)) {
                    removable = INT64_MAX;
                }
                break;
        }
        if (__builtin_add_overflow(total, entry->allocated, &total)) total = INT64_MAX;
    }
    return {total, stuck ? std::max<std::int64_t>(0, total - removable) : 0};
}

}  // namespace quillmoor::platform
