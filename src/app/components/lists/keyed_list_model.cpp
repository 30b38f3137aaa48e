// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/keyed_list_model.h"

namespace quillmoor {

KeyedListModel::KeyedListModel(QList<QByteArray> roles, QObject* parent)
    : KeyedRowsModel(parent), roles_(std::move(roles)) {}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rows_[index.row()];
    if (role == keyRole) return row.key;
    const int value = role - firstValueRole;
    if (value < 0 || value >= row.values.size()) return {};
    return row.values[value];
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    return namesOf(roles_);
}

int KeyedListModel::indexOf(const QString& key) const {
    return indexIn(rows_, key);
}

void KeyedListModel::setRows(QList<Row> incoming) {
    const int oldCount = count();
    ChangedRuns changed(*this);
    applyRows(rows_, std::move(incoming),
              [&](int i, Row& kept, Row&& next) { changed.note(i, takeValues(kept.values, std::move(next.values))); });
    changed.flush();
    if (count() != oldCount) emit countChanged();
}

}  // namespace quillmoor
