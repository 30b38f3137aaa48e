// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/keyed_rows_model.h"

#include <algorithm>

#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

void KeyedRowsModel::beginLayout() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void KeyedRowsModel::endLayout(const std::vector<int>& newIndexOfOld) {
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) after.append(index(newIndexOfOld[std::size_t(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void KeyedRowsModel::replaceValues(int row, QList<QVariant>& kept, QList<QVariant>&& incoming) {
    const QList<int> changed = takeValues(kept, std::move(incoming));
    if (!changed.isEmpty()) emit dataChanged(index(row), index(row), changed);
}

QList<int> KeyedRowsModel::takeValues(QList<QVariant>& kept, QList<QVariant>&& incoming) {
    QList<int> changed;
    if (kept == incoming) return changed;
    const auto roles = std::max(kept.size(), incoming.size());
    for (qsizetype r = 0; r < roles; ++r)
        if (kept.value(r) != incoming.value(r)) changed.append(firstValueRole + int(r));
    kept = std::move(incoming);
    return changed;
}

void KeyedRowsModel::ChangedRuns::note(int row, const QList<int>& roles) {
    if (roles.isEmpty()) return;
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

QHash<int, QByteArray> KeyedRowsModel::namesOf(const QList<QByteArray>& roles) {
    QHash<int, QByteArray> names{{keyRole, "key"}};
    for (int i = 0; i < roles.size(); ++i) names.insert(firstValueRole + i, roles[i]);
    return names;
}

void KeyedRowsModel::reportDropped(const keyed_diff::Repeats& dropped, const std::source_location& caller) {
    if (dropped.count == 0) return;
    qCWarning(logApp).nospace() << "list rows dropped: " << dropped.count << " had a key already in the list (first "
                                << dropped.firstKey << "), from " << caller.function_name() << " at "
                                << lastComponent(caller.file_name()).data() << ":" << caller.line();
}

}  // namespace quillmoor
