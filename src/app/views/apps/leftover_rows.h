// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the Leftovers list, in the order shown: one per group (the big ones alone when
// small groups fold), then the small row, then, while unfolded, the small groups indented. Every
// row but the first carries a divider.
//
// A group's row holds the group's place in the groups it was built from, its tick and its place
// in the list; its texts (name, letter, relative date, size, tooltip) are made when a view first
// reads them and kept with the row while the group, the home folder and the minute stay the
// same. So the first build of 1,000 rows formats only the rows in view, and a rebuild compares
// rows by their group (no comparison at all while the groups are the same snapshot), never by
// their texts.
//
// Thread: GUI thread, like every model a view reads.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QHash>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/components/lists/keyed_rows_model.h"
#include "leftovers_rules.h"

namespace quillmoor {

class LeftoverRows : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from view models")

public:
    // `tickable`: false for a group no clean can take any of (shown unticked, its box off);
    // `stuckText`: what of the group no clean can take, and why, or "".
    enum Value {
        kind,
        name,
        letter,
        detail,
        sizeText,
        checkState,
        help,
        indented,
        divider,
        expanded,
        tickable,
        stuckText,
        valueCount
    };
    static const QList<QByteArray>& roleList();

    using Groups = std::shared_ptr<const std::vector<LeftoverGroup>>;

    explicit LeftoverRows(QObject* parent = nullptr);

    // Lays out `groups` as `folding` says and tells views what changed.
    void build(Groups groups, const LeftoverRules::Folding& folding, const LeftoverRules::Choice& choice,
               bool smallExpanded, const std::string& home, const QDateTime& now);

    int count() const override { return int(rows_.size()); }
    QString key(int index) const override { return rows_[index].key; }
    QVariant value(int row, int value) const override;

private:
    struct Texts {
        QString name, letter, detail, size, help, stuck;
    };
    struct Row {
        QString key;
        int group = -1;  // into `groups_`; -1 for the small row
        QString checkState;
        bool indented = false;
        bool divider = false;
        bool expanded = false;
        bool tickable = true;
        QString smallName, smallSize;                // the small row's texts
        mutable std::shared_ptr<const Texts> texts;  // a group's, once read
    };
    const Texts& textsOf(const Row& row) const;
    // The roles of a kept group row whose group went from `was` to `now`.
    static QList<int> changedRoles(const LeftoverGroup& was, const LeftoverGroup& now);

    Groups groups_;
    QList<Row> rows_;
    std::string home_;
    QDateTime now_;
    qint64 minute_ = -1;
    mutable std::optional<RelativeDateTexts> dates_;  // against `now_`, made on the first date read
};

}  // namespace quillmoor
