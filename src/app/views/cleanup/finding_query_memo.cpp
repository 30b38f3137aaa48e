// SPDX-License-Identifier: GPL-3.0-or-later
#include "finding_query_memo.h"

namespace quillmoor {

const FindingQuery::Result& FindingQueryMemo::operator()(const Findings& findings, const FindingQuery& query) {
    const bool sameFindings = findings_ && findings && (findings_ == findings || *findings_ == *findings);
    if (query_ && *query_ == query && sameFindings) return output_;
    findings_ = findings;
    query_ = query;
    output_ = findings ? query.apply(*findings) : FindingQuery::Result{};
    ++computations_;
    return output_;
}

}  // namespace quillmoor
