// SPDX-License-Identifier: GPL-3.0-or-later
#include "cleanup_rows.h"

#include "app/components/formatters.h"
#include "cleanup_figures.h"

namespace quillmoor {

const QList<QByteArray>& CleanupRows::roleList() {
    static const QList<QByteArray> roles{"kind",     "findingId",  "title",      "detail",     "sizeText",
                                         "ofText",   "checkState", "selectable", "expanded",   "colorValue",
                                         "inkLight", "keep",       "safety",     "path",       "tag",
                                         "locked",   "selected",   "delay",      "isDirectory"};
    return roles;
}

CleanupRows::CleanupRows(std::function<bool(const std::string&)> isSelected, QObject* parent)
    : KeyedRowsModel(parent), isSelected_(std::move(isSelected)) {}

int CleanupRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> CleanupRows::roleNames() const {
    return namesOf(roleList());
}

int CleanupRows::indexOf(const QString& key) const {
    return indexIn(rows_, key);
}

QVariant CleanupRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == keyRole) return rows_[index.row()].key;
    const int v = role - firstValueRole;
    if (v < 0 || v >= valueCount) return {};
    return value(index.row(), Value(v));
}

QVariant CleanupRows::value(int index, Value v) const {
    const Row& row = rows_[index];
    return row.item ? itemValue(row, v) : row.values.value(v);
}

QVariant CleanupRows::itemValue(const Row& row, Value v) const {
    const FindingItem& item = *row.item;
    const FindingContext& finding = *row.finding;
    switch (v) {
        case kind:
            return QStringLiteral("item");
        case findingId:
            return finding.id;
        case title:
            return QString::fromStdString(item.name);
        case sizeText:
            return formatBytes(item.bytes);
        case selectable:
            return finding.selectable && !item.locked;
        case colorValue:
            return finding.color;
        case inkLight:
            return finding.inkLight;
        case keep:
            return finding.keep;
        case path:
            return displayPath(QString::fromStdString(item.path), finding.root);
        case tag:
            return item.tag ? QString::fromStdString(*item.tag) : QString();
        case locked:
            return item.locked;
        case selected:
            return isSelected_(item.path);
        case delay:
            return 30 * std::min(row.position, 12);
        case isDirectory:
            return item.isDirectory;
        case expanded:
            return false;
        case detail:
        case ofText:
        case checkState:
        case safety:
        case valueCount:
            break;
    }
    return QString();
}

void CleanupRows::setRows(QList<Row> incoming, std::shared_ptr<const void> keepAlive) {
    const int oldCount = count();
    // The rows being replaced point into the old hold until the diff has handed them the new one.
    const auto previous = std::exchange(keepAlive_, std::move(keepAlive));

    int firstItem = -1, lastItem = -1;  // the kept item rows, whose values may all have changed
    applyRows(rows_, std::move(incoming), [&](int i, Row& kept, Row&& next) {
        if (kept.item || next.item) {
            // Told together below, as one range: re-reading costs only the rows on screen.
            if (firstItem < 0) firstItem = i;
            lastItem = i;
            kept = std::move(next);
            return;
        }
        replaceValues(i, kept.values, std::move(next.values));
    });
    if (firstItem >= 0) emit dataChanged(index(firstItem), index(lastItem));

    if (count() != oldCount) emit countChanged();
}

}  // namespace quillmoor
