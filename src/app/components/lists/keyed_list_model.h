// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one list model behind every list on screen: rows with a stable key, replaced as a whole by
// `setRows`, which tells views only what changed (rows removed, moved, inserted, and the roles
// that changed in a kept row), never a reset. Views keep focus, selection and scroll position,
// and rows animate.
//
// A row is a key and one value per role, in the order of the role names given at construction.
// Keys must be unique: a later row with a key already seen is dropped (and logged).
// Reordering moves the fewest rows: those outside the longest run already in the new order.
//
//     KeyedListModel model({"name", "size"});
//     model.setRows({{"a", {"Alpha", "1 KB"}}, {"b", {"Beta", "2 KB"}}});
//
// Thread: GUI thread, like every model a view reads.

#include <QtQml/qqmlregistration.h>

#include <QHash>
#include <QList>
#include <QVariant>

#include "app/components/lists/keyed_rows_model.h"

namespace quillmoor {

class KeyedListModel : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from view models")

public:
    struct Row {
        QString key;
        QList<QVariant> values;  // one per role, in role order
        bool operator==(const Row&) const = default;
    };

    // The role names QML reads ("name" → model.name); the role "key" is always there as well.
    explicit KeyedListModel(QList<QByteArray> roles, QObject* parent = nullptr);

    // A row whose key an earlier row has is dropped; the warning names `caller`.
    void setRows(QList<Row> rows, const std::source_location& caller = std::source_location::current());
    // New values in rows already there, keys and order unchanged: for a change to many rows of a
    // long list, with no diff of keys and no row's values made again. Views hear one dataChanged
    // over the span of changed rows, naming every role changed in any of them. A change naming a
    // row or value not there is dropped (and logged).
    struct Change {
        int row;
        int value;  // the role's index in role order
        QVariant to;
    };
    void change(const QList<Change>& changes);
    const QList<Row>& rows() const { return rows_; }
    int count() const override { return int(rows_.size()); }
    QString key(int index) const override { return rows_[index].key; }
    QVariant value(int row, int value) const override { return rows_[row].values.value(value); }

private:
    QList<Row> rows_;
};

}  // namespace quillmoor
