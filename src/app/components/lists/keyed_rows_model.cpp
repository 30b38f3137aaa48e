// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/keyed_rows_model.h"

#include <algorithm>

#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

// Answers views from the subclass's rows and turns changes to them into model signals. An update
// holds a `RowsChange`, which sends lookups to a plain search and holds back countChanged; inside
// it the diff calls the layout steps, and changed values pass from `takeValues` to `ChangedRuns`.
// After the diff the key hash is valid again.
KeyedRowsModel::KeyedRowsModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : count();
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == keyRole) return key(index.row());
    // Role Qt::UserRole + 3 gives value 2; built-in roles such as Qt::DisplayRole come out
    // negative and read as empty.
    const int v = role - firstValueRole;
    if (v < 0 || v >= roles_.size()) return {};
    return value(index.row(), v);
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const {
    QHash<int, QByteArray> names{{keyRole, "key"}};
    for (int i = 0; i < roles_.size(); ++i) names.insert(firstValueRole + i, roles_[i]);
    return names;
}

int KeyedRowsModel::indexOf(const QString& wanted) const {
    if (changing_ > 0) {
        for (int i = 0; i < count(); ++i)
            if (key(i) == wanted) return i;
        return -1;
    }
    if (!keysKnown_) {
        keys_.clear();
        keys_.reserve(count());
        for (int i = 0; i < count(); ++i) keys_.insert(key(i), i);
        keysKnown_ = true;
    }
    return keys_.value(wanted, -1);
}

void KeyedRowsModel::notifyRolesChanged(int row, const QList<int>& values) {
    // An empty list has no last row to name below.
    if (count() == 0 || row >= count()) return;
    QList<int> roles;
    roles.reserve(values.size());
    for (int v : values) roles << firstValueRole + v;
    if (row < 0)
        emit dataChanged(index(0), index(count() - 1), roles);
    else
        emit dataChanged(index(row), index(row), roles);
}

KeyedRowsModel::RowsChange::RowsChange(KeyedRowsModel& model) : model_(model), count_(model.count()) {
    ++model.changing_;
}

KeyedRowsModel::RowsChange::~RowsChange() {
    // Guards nest: an inner one only lowers the depth, and the outermost compares the count with
    // the one it saw at its start.
    if (--model_.changing_ > 0) return;
    if (model_.count() != count_) emit model_.countChanged();
}

void KeyedRowsModel::beginLayout() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void KeyedRowsModel::endLayout(const std::vector<int>& newIndexOfOld) {
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // With `newIndexOfOld` {2, 0, 1}, an index held on row 0 moves to row 2. This must be done
    // before layoutChanged, when views use their persistent indexes again.
    for (const QModelIndex& old : before) after.append(index(newIndexOfOld[std::size_t(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QList<int> KeyedRowsModel::takeValues(QList<QVariant>& kept, QList<QVariant>&& incoming) {
    QList<int> changed;
    if (kept == incoming) return changed;
    const auto roles = std::max(kept.size(), incoming.size());
    // The lists may differ in length: `value(r)` past the end is an invalid QVariant, so a value
    // present on one side only counts as changed.
    for (qsizetype r = 0; r < roles; ++r)
        if (kept.value(r) != incoming.value(r)) changed.append(firstValueRole + int(r));
    kept = std::move(incoming);
    return changed;
}

void KeyedRowsModel::ChangedRuns::note(int row, const QList<int>& roles) {
    if (roles.isEmpty()) return;
    // A run must be adjacent: noting rows 3, 4 and 7 sends 3 to 4 before 7 starts a new run.
    if (first_ >= 0 && row != last_ + 1) flush();
    if (first_ < 0) first_ = row;
    last_ = row;
    for (int role : roles)
        if (!roles_.contains(role)) roles_.append(role);
}

void KeyedRowsModel::ChangedRuns::flush() {
    if (first_ < 0) return;
    std::sort(roles_.begin(), roles_.end());
    emit model_.dataChanged(model_.index(first_), model_.index(last_), roles_);
    first_ = last_ = -1;
    roles_.clear();
}

void KeyedRowsModel::reportDropped(const keyed_diff::Repeats& dropped, const std::source_location& caller) {
    if (dropped.count == 0) return;
    qCWarning(logApp).nospace() << "list rows dropped: " << dropped.count << " had a key already in the list (first "
                                << dropped.firstKey << "), from " << caller.function_name() << " at "
                                << lastComponent(caller.file_name()).data() << ":" << caller.line();
}

}  // namespace quillmoor
