// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/keyed_list_model.h"

#include <QSet>
#include <algorithm>

#include "support/log.h"

namespace quillmoor {

namespace {

constexpr int keyRole = Qt::UserRole;
constexpr int firstValueRole = Qt::UserRole + 1;

// Marks the positions of the longest strictly increasing subsequence of `values`.
QList<bool> longestIncreasingRun(const QList<int>& values) {
    const int n = int(values.size());
    QList<int> tailIndex;  // tailIndex[k]: index of the smallest tail of a run of length k + 1
    QList<int> previous(n, -1);
    for (int i = 0; i < n; ++i) {
        auto it = std::lower_bound(tailIndex.begin(), tailIndex.end(), values[i],
                                   [&](int index, int value) { return values[index] < value; });
        const int length = int(it - tailIndex.begin());
        if (length > 0) previous[i] = tailIndex[length - 1];
        if (it == tailIndex.end())
            tailIndex.append(i);
        else
            *it = i;
    }
    QList<bool> inRun(n, false);
    for (int i = tailIndex.isEmpty() ? -1 : tailIndex.back(); i >= 0; i = previous[i]) inRun[i] = true;
    return inRun;
}

}  // namespace

KeyedListModel::KeyedListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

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
    QHash<int, QByteArray> names{{keyRole, "key"}};
    for (int i = 0; i < roles_.size(); ++i) names.insert(firstValueRole + i, roles_[i]);
    return names;
}

int KeyedListModel::indexOf(const QString& key) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key) return i;
    return -1;
}

void KeyedListModel::moveRow(int from, int to) {
    if (from == to) return;
    // Qt names the destination before the move: one past the target when moving down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    rows_.move(from, to);
    endMoveRows();
}

void KeyedListModel::setRows(QList<Row> incoming) {
    const int oldCount = count();

    // Unique keys; the first row of a key wins.
    QList<Row> target;
    QHash<QString, int> targetIndex;
    for (auto& row : incoming) {
        if (targetIndex.contains(row.key)) {
            qCWarning(logApp) << "list row dropped: its key is already in the list";
            continue;
        }
        targetIndex.insert(row.key, int(target.size()));
        target.append(std::move(row));
    }

    // 1. Remove rows whose key is gone, in contiguous runs from the end.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (targetIndex.contains(rows_[i].key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !targetIndex.contains(rows_[first - 1].key)) --first;
        beginRemoveRows({}, first, i);
        rows_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // 2. Put the kept rows in their new order, moving only those outside the longest run that is
    //    already in order; each is placed right after its new predecessor.
    QList<int> order;  // the target index of each kept row, in current order
    order.reserve(rows_.size());
    for (const Row& row : rows_) order.append(targetIndex.value(row.key));
    const QList<bool> inRun = longestIncreasingRun(order);
    QSet<QString> stays;
    for (int i = 0; i < rows_.size(); ++i)
        if (inRun[i]) stays.insert(rows_[i].key);
    QSet<QString> present;
    for (const Row& row : rows_) present.insert(row.key);
    QString previousKey;
    for (const Row& wanted : target) {
        if (!present.contains(wanted.key)) continue;  // inserted below
        if (!stays.contains(wanted.key)) {
            const int at = indexOf(wanted.key);
            const int after = previousKey.isNull() ? -1 : indexOf(previousKey);
            moveRow(at, after < at ? after + 1 : after);
        }
        previousKey = wanted.key;
    }

    // 3. Insert new rows at their places, in contiguous runs; 4. tell which roles changed.
    for (int i = 0; i < target.size();) {
        if (i < rows_.size() && rows_[i].key == target[i].key) {
            if (rows_[i].values != target[i].values) {
                QList<int> changed;
                const auto roles = std::max(rows_[i].values.size(), target[i].values.size());
                for (qsizetype r = 0; r < roles; ++r)
                    if (rows_[i].values.value(r) != target[i].values.value(r)) changed.append(firstValueRole + int(r));
                rows_[i].values = target[i].values;
                emit dataChanged(index(i), index(i), changed);
            }
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < target.size() && !present.contains(target[last + 1].key)) ++last;
        beginInsertRows({}, i, last);
        for (int k = i; k <= last; ++k) rows_.insert(k, target[k]);
        endInsertRows();
        i = last + 1;
    }

    if (count() != oldCount) emit countChanged();
}

}  // namespace quillmoor
