// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/keyed_rows_model.h"

#include "support/log.h"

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
    if (kept == incoming) return;
    QList<int> changed;
    const auto roles = std::max(kept.size(), incoming.size());
    for (qsizetype r = 0; r < roles; ++r)
        if (kept.value(r) != incoming.value(r)) changed.append(firstValueRole + int(r));
    kept = std::move(incoming);
    emit dataChanged(index(row), index(row), changed);
}

QHash<int, QByteArray> KeyedRowsModel::namesOf(const QList<QByteArray>& roles) {
    QHash<int, QByteArray> names{{keyRole, "key"}};
    for (int i = 0; i < roles.size(); ++i) names.insert(firstValueRole + i, roles[i]);
    return names;
}

void KeyedRowsModel::reportDropped(int dropped) {
    if (dropped > 0) qCWarning(logApp) << "list rows dropped:" << dropped << "had a key already in the list";
}

}  // namespace quillmoor
