// SPDX-License-Identifier: GPL-3.0-or-later
#include "walked_trees.h"

#include "explore_rules.h"

namespace quillmoor {

void WalkedTrees::store(SizeNode tree) {
    std::string path = tree.path;
    loaded_.insert_or_assign(std::move(path), std::move(tree));
}

bool WalkedTrees::sync(const std::string& home, std::optional<Date> scanned) {
    if (synced_ && scanned == scanned_) return false;
    const bool first = !synced_;
    synced_ = true;
    scanned_ = scanned;
    // Before the first result the app has seen nothing stale: what was walked under no scan stays.
    if (first && loaded_.empty()) return false;
    const auto dropped =
        std::erase_if(loaded_, [&](const auto& entry) { return ExploreRules::within(entry.first, home); });
    return dropped > 0;
}

}  // namespace quillmoor
