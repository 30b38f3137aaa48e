// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which findings hold an item at a path or inside it, without walking every item. Built once from a
// list of findings, it stays right for every list made from that one by taking items away, so a
// clean that drops its items report by report pays for each report's paths only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/findings/finding.h"

namespace quillmoor {

class ItemPathIndex {
public:
    using Findings = std::vector<Finding>;

    explicit ItemPathIndex(std::shared_ptr<const Findings> basis);

    // Whether `findings` is the list this index answers for.
    bool covers(const std::shared_ptr<const Findings>& findings) const { return current_.lock() == findings; }
    // Answers for `findings` from now on: a list made from the covered one by taking items away.
    void follow(const std::shared_ptr<const Findings>& findings) { current_ = findings; }

    // The ids of the findings holding an item at one of `paths` or inside one of them. A finding
    // whose items went since the index was built may still be named.
    std::set<std::string> findingsHolding(const std::set<std::string>& paths) const;

private:
    std::shared_ptr<const Findings> basis_;  // the paths below are views into its items
    std::weak_ptr<const Findings> current_;
    std::vector<std::pair<std::string_view, std::uint32_t>> byPath_;  // (item path, finding), sorted
};

}  // namespace quillmoor
