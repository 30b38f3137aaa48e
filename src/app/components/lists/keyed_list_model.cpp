// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/keyed_list_model.h"

#include <algorithm>

#include "support/log.h"

namespace quillmoor {

// Both ways of updating rows end in as few dataChanged signals as they can. A full replacement
// runs the keyed diff and gathers the changed values of kept rows into runs, while single changes
// are written in place and told as one span.
KeyedListModel::KeyedListModel(QList<QByteArray> roles, QObject* parent) : KeyedRowsModel(std::move(roles), parent) {}

void KeyedListModel::setRows(QList<Row> incoming, const std::source_location& caller) {
    // Outlives the guard inside `applyRows`, so countChanged goes out only after the last run is
    // flushed.
    const RowsChange change(*this);
    ChangedRuns changed(*this);
    applyRows(
        rows_, std::move(incoming),
        [&](int i, Row& kept, Row&& next) { changed.note(i, takeValues(kept.values, std::move(next.values))); },
        caller);
    changed.flush();
}

void KeyedListModel::change(const QList<Change>& changes) {
    int first = -1, last = -1, dropped = 0;
    QList<int> roles;
    for (const Change& c : changes) {
        if (c.row < 0 || c.row >= count() || c.value < 0 || c.value >= rows_[c.row].values.size()) {
            ++dropped;
            continue;
        }
        QVariant& value = rows_[c.row].values[c.value];
        if (value == c.to) continue;
        value = c.to;
        // Changes to rows 7 and 2 give the span 2 to 7.
        first = first < 0 ? c.row : std::min(first, c.row);
        last = std::max(last, c.row);
        if (!roles.contains(firstValueRole + c.value)) roles.append(firstValueRole + c.value);
    }
    if (dropped > 0) qCWarning(logApp) << "list changes dropped:" << dropped << "named a row or value not in the list";
    if (first < 0) return;
    std::sort(roles.begin(), roles.end());
    emit dataChanged(index(first), index(last), roles);
}

}  // namespace quillmoor
