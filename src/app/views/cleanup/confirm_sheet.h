// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the clean confirmation lists: for each clean action, under its section title, one row per
// finding with picked items (its name, "· 3 of 5" when not all its items are picked, its bytes).
// The last section, what leaves the Trash for good, is titled in red. Pure functions of the
// findings and the selection.

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/components/lists/keyed_list_model.h"
#include "core/findings/finding.h"
#include "core/findings/selection.h"
#include "core/rules/rule.h"

namespace quillmoor {

struct ConfirmSheet {
    // One line: a finding and what of it the clean takes.
    struct Row {
        std::string id;
        std::string name;
        std::int64_t bytes = 0;  // of the picked items
        int picked = 0;          // selected items that can be cleaned
        int of = 0;              // items that can be cleaned (locked ones count in neither)
        bool operator==(const Row&) const = default;
    };

    struct Section {
        CleanAction action;
        bool danger;  // the title in red: nothing brings these back
    };
    // In the order they show; `none` has no section.
    static const std::array<Section, 3>& sections();
    static QString sectionTitle(CleanAction action);

    // The rows of one action: its findings with a picked item, in the order of `findings`.
    static std::vector<Row> rows(const std::vector<Finding>& findings, const Selection& selection, CleanAction action);

    // What the confirmation says of the clean as a whole, read after its title: the titles of its
    // sections with rows, as sentences, in their order.
    static QString message(const std::vector<Finding>& findings, const Selection& selection);
    // Part of the clean leaves the Trash for good: nothing brings it back.
    static bool cannotBeUndone(const std::vector<Finding>& findings, const Selection& selection);

    // "· 3 of 5" when not every item that can be cleaned is picked, else "".
    static QString pickedText(const Row& row);

    // The confirmation as one list for a view: each section with rows, its title line (roles
    // "kind" "section", "title", "danger") then its rows ("kind" "row", "title" the finding's name,
    // "pickedText", "sizeText", "first" and "last" in their section). Sections without rows are
    // left out.
    static QList<QByteArray> roles();
    static QList<KeyedListModel::Row> lines(const std::vector<Finding>& findings, const Selection& selection);
};

}  // namespace quillmoor
