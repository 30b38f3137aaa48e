// SPDX-License-Identifier: GPL-3.0-or-later
#include "finding_query_memo.h"

namespace quillmoor {

// Reruns the query only when it or the findings' contents differ from the last call's; otherwise
// hands back the stored result.
std::shared_ptr<const FindingQueryMemo::Output> FindingQueryMemo::operator()(const Findings& findings,
                                                                             const FindingQuery& query) {
    // Null counts as an empty list, so null after empty still matches.
    const Findings given = findings ? findings : std::make_shared<const std::vector<Finding>>();
    const bool sameFindings = output_ && (output_->findings == given || *output_->findings == *given);
    if (query_ && *query_ == query && sameFindings) return output_;
    query_ = query;
    // A fresh object, so callers holding the earlier output keep it unchanged.
    output_ = std::make_shared<const Output>(Output{given, query.pick(*given)});
    ++computations_;
    return output_;
}

}  // namespace quillmoor
