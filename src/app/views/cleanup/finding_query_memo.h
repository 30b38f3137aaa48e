// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One-entry cache of the last query's picks, so that a redraw with unchanged findings and query
// costs one comparison (none at all when the same findings snapshot comes back). The picks hold
// their findings snapshot, so rows that point into it stay valid for as long as they hold the picks.

#include <memory>
#include <optional>
#include <vector>

#include "core/findings/finding_query.h"

namespace quillmoor {

class FindingQueryMemo {
public:
    using Findings = std::shared_ptr<const std::vector<Finding>>;

    struct Output {
        Findings findings;  // never null
        FindingQuery::Picks picks;
    };

    std::shared_ptr<const Output> operator()(const Findings& findings, const FindingQuery& query);
    int computations() const { return computations_; }

private:
    std::optional<FindingQuery> query_;
    std::shared_ptr<const Output> output_;
    int computations_ = 0;
};

}  // namespace quillmoor
