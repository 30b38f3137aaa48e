// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The folders the explore screen walked on demand (deeper than the scan's tree, or outside the
// home folder) and the whole-disk roots once listed, kept for the life of the app (one on
// the app context's store shelf) so that leaving the screen and coming back, or switching back to the whole disk,
// does not walk "/usr" again. Subtrees of the home folder go stale with every new scan result
// and are dropped then; the rest stay.
//
// Thread: GUI thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/scan/scan_extras.h"
#include "support/date.h"

namespace quillmoor {

class WalkedTrees {
public:
    const std::map<std::string, SizeNode>& loaded() const { return loaded_; }
    // Replaces an earlier subtree of the same path.
    void store(SizeNode tree);

    const std::optional<std::vector<std::string>>& diskRoots() const { return diskRoots_; }
    void setDiskRoots(std::vector<std::string> roots) { diskRoots_ = std::move(roots); }

    // The scan result in force is the one that finished at `scanned`: when it is not the one the
    // home subtrees were walked under, those (`home` and inside it) are dropped. True when any was.
    bool sync(const std::string& home, std::optional<Date> scanned);

private:
    std::map<std::string, SizeNode> loaded_;
    std::optional<std::vector<std::string>> diskRoots_;
    std::optional<Date> scanned_;
    bool synced_ = false;
};

}  // namespace quillmoor
