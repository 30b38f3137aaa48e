// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the Leftovers list, in the order shown: one per group (the big ones alone when
// small groups fold), then the small row, then, while unfolded, the small groups indented. Roles
// as LeftoversModel lists them. Every row but the first carries a divider.
//
// Thread: GUI thread.

#include <QDateTime>
#include <string>
#include <vector>

#include "app/components/keyed_list_model.h"
#include "leftovers_rules.h"

namespace quillmoor {

inline const QList<QByteArray> leftoverRowRoles{"kind",       "name", "letter",   "detail",  "sizeText",
                                                "checkState", "help", "indented", "divider", "expanded"};

QList<KeyedListModel::Row> leftoverRows(const std::vector<LeftoverGroup>& groups, const LeftoverRules::Folding& folding,
                                        const LeftoverRules::Choice& choice, bool smallExpanded,
                                        const std::string& home, const QDateTime& now);

}  // namespace quillmoor
