// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One-entry cache of the last query result, so that a redraw with unchanged findings and query
// costs one comparison (none at all when the same findings snapshot comes back).

#include <memory>
#include <vector>

#include "core/findings/finding_query.h"

namespace quillmoor {

class FindingQueryMemo {
public:
    using Findings = std::shared_ptr<const std::vector<Finding>>;

    const FindingQuery::Result& operator()(const Findings& findings, const FindingQuery& query);
    int computations() const { return computations_; }

private:
    Findings findings_;
    std::optional<FindingQuery> query_;
    FindingQuery::Result output_;
    int computations_ = 0;
};

}  // namespace quillmoor
