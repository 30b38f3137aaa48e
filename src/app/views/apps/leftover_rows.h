// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the Leftovers list, in the order shown: one per group (the big ones alone when
// small groups fold), then the small row, then, while unfolded, the small groups indented. Roles
// as LeftoversModel lists them. Every row but the first carries a divider.
//
// A group's texts (its relative date, tooltip, letter) are kept while the group, the home folder
// and the minute stay the same, so a tick re-derives a list of 1,000 groups without re-formatting
// them.
//
// Thread: GUI thread.

#include <QDateTime>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/components/lists/keyed_list_model.h"
#include "leftovers_rules.h"

namespace quillmoor {

inline const QList<QByteArray> leftoverRowRoles{"kind",       "name", "letter",   "detail",  "sizeText",
                                                "checkState", "help", "indented", "divider", "expanded"};

class LeftoverRows {
public:
    QList<KeyedListModel::Row> build(const std::vector<LeftoverGroup>& groups, const LeftoverRules::Folding& folding,
                                     const LeftoverRules::Choice& choice, bool smallExpanded, const std::string& home,
                                     const QDateTime& now);

private:
    struct Texts {
        LeftoverGroup group;
        QString name, letter, detail, size, help;
    };
    const Texts& texts(const LeftoverGroup& group, const std::string& home, const RelativeDateTexts& now);

    std::unordered_map<std::string, Texts> cache_;  // the texts of the groups last shown
    std::unordered_map<std::string, Texts> used_;   // those shown by the build under way
    std::string home_;
    qint64 minute_ = -1;
};

}  // namespace quillmoor
