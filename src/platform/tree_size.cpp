// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tree_size.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "platform/file_traversal.h"
#include "platform/removal_rights.h"
#include "platform/take_rule.h"

namespace quillmoor::platform {

// Walks a tree once, adding up allocated bytes and telling a TakeReach what may be removed. A
// folder's rights are stored under its level when the walk enters it, before its entries ask for
// them, and the root's device is noted before the first call that needs it. A folder entered in
// `reach` is left at its post visit or when it proves unreadable. Cases that `continue` add no
// bytes; those that `break` do.
TreeSize measuredTree(const std::string& path, const std::atomic<bool>* stop, const Hold& known, bool whole) {
    FileTraversal walk(path, false);
    if (!walk.open()) return {};
    const RemovalRights rights = RemovalRights::current();
    std::vector<FolderRights> rightsAt;  // of the folder at each level
    std::int64_t total = 0;
    std::uint64_t device = 0;
    TakeReach reach(whole);
    reach.knowing(known);
    const auto lets = [&](const FileTraversal::Entry& entry) {
        // Removing an entry is up to the folder that holds it, hence level - 1.
        return entry.level == 0 || rightsAt[static_cast<std::size_t>(entry.level - 1)].mayRemove(entry.owner);
    };
    const auto relative = [&](const FileTraversal::Entry& entry) {
        // With `path` "/a/b", the entry "/a/b/c" loses 4 + 1 characters and gives "c"; min keeps
        // substr from throwing on a shorter path.
        return entry.level == 0 ? std::string_view() : entry.path.substr(std::min(entry.path.size(), path.size() + 1));
    };
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;  // files with more than one name
    while (const auto* entry = walk.read()) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        if (entry->level == 0 && entry->info != FileTraversal::Info::directoryPost) device = entry->dev;
        switch (entry->info) {
            case FileTraversal::Info::directoryUnreadable:
                reach.hold(HoldCause::unreadable, relative(*entry));
                reach.leave();
                continue;
            case FileTraversal::Info::noStatus:
                reach.hold(HoldCause::unreadable, relative(*entry));
                continue;
            case FileTraversal::Info::directoryPost:
                reach.leave();
                continue;
            case FileTraversal::Info::directoryCycle:  // counted where the walk first entered it
                continue;
            case FileTraversal::Info::directory: {
                const auto level = static_cast<std::size_t>(entry->level);
                if (rightsAt.size() <= level) rightsAt.resize(level + 1);
                rightsAt[level] = rights.folder(entry->mode, entry->owner, entry->group);
                reach.enter(*entry, lets(*entry), device, relative(*entry));
                break;
            }
            case FileTraversal::Info::regular:
                // The device is part of the key because inode numbers repeat across file systems.
                // Of two names for a file with 8192 allocated bytes, the second is skipped.
                if (entry->nlink > 1 && !linked.emplace(entry->dev, entry->ino).second) continue;
                [[fallthrough]];
            default:
                reach.file(*entry, lets(*entry), device, relative(*entry));
                break;
        }
        // Sticks at the largest value instead of wrapping.
        if (__builtin_add_overflow(total, entry->allocated, &total)) total = INT64_MAX;
    }
    TreeSize out{total, reach.unremovable(total), reach.hold()};
    return out;
}

}  // namespace quillmoor::platform
