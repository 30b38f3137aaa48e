// SPDX-License-Identifier: GPL-3.0-or-later
#include "explore_rows.h"

#include <string_view>
#include <vector>

#include "app/components/formatters.h"
#include "explore_rules.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

const QList<QByteArray>& ExploreRows::roleList() {
    static const QList<QByteArray> roles{"name",    "note",    "sizeText", "swatch",  "refusal",
                                         "canTick", "problem", "checked",  "covered", "help"};
    return roles;
}

ExploreRows::ExploreRows(Texts texts, QObject* parent) : KeyedRowsModel(parent), texts_(std::move(texts)) {}

int ExploreRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> ExploreRows::roleNames() const {
    return namesOf(roleList());
}

int ExploreRows::indexOf(const QString& key) const {
    return indexIn(rows_, key);
}

QVariant ExploreRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == keyRole) return rows_[index.row()].key;
    const int v = role - firstValueRole;
    if (v < 0 || v >= valueCount) return {};
    return value(index.row(), Value(v));
}

QVariant ExploreRows::value(int index, Value v) const {
    const Row& row = rows_[index];
    const auto text = [](const std::optional<std::string>& s) { return s ? displayText(*s) : QString(); };
    switch (v) {
        case name:
            return texts_.name ? texts_.name(row.path) : displayText(lastComponent(row.path));
        case note:
            return texts_.note ? text(texts_.note(row.path)) : QString();
        case sizeText:
            return formatBytes(row.bytes);
        case swatch:
            return row.color;
        case refusal:
            return texts_.refusal ? text(texts_.refusal(row.path)) : QString();
        case canTick:
            return !(texts_.refusal && texts_.refusal(row.path));
        case problem:
            return texts_.problem ? text(texts_.problem(row.path)) : QString();
        case checked:
            return row.checked;
        case covered:
            return row.covered;
        case help:
            return ExploreRules::rowHelp(texts_.refusal ? texts_.refusal(row.path) : std::nullopt);
        case valueCount:
            break;
    }
    return {};
}

void ExploreRows::setRows(QList<Row> incoming) {
    const int oldCount = count();
    applyRows(rows_, std::move(incoming), [&](int i, Row& kept, Row&& next) {
        QList<int> changed;
        if (kept.bytes != next.bytes) changed << firstValueRole + sizeText;
        if (kept.color != next.color) changed << firstValueRole + swatch;
        if (kept.checked != next.checked) changed << firstValueRole + checked;
        if (kept.covered != next.covered) changed << firstValueRole + covered;
        kept = std::move(next);
        if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
    });
    if (count() != oldCount) emit countChanged();
}

void ExploreRows::replaceRows(QList<Row> incoming) {
    const int oldCount = count();
    // Keys are paths; a tree read from a damaged cache may list one twice. One flat table of
    // indices by hash finds them without an allocation per row.
    std::size_t buckets = 16;
    while (buckets < 2 * std::size_t(incoming.size())) buckets *= 2;
    std::vector<qsizetype> table(buckets, -1);
    const std::hash<std::string_view> hash;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        const std::string_view path = incoming[i].path;
        std::size_t slot = hash(path) & (buckets - 1);
        bool twice = false;
        for (; table[slot] >= 0; slot = (slot + 1) & (buckets - 1))
            if (incoming[table[slot]].path == path) {
                twice = true;
                break;
            }
        if (twice) continue;
        if (kept != i) incoming[kept] = std::move(incoming[i]);
        table[slot] = kept++;
    }
    if (kept != incoming.size()) {
        qCWarning(logApp) << "explore: rows dropped for a path listed twice:" << incoming.size() - kept;
        incoming.resize(kept);
    }
    beginResetModel();
    rows_ = std::move(incoming);
    endResetModel();
    if (count() != oldCount) emit countChanged();
}

void ExploreRows::setTicks(int i, bool isChecked, bool isCovered) {
    if (i < 0 || i >= count()) return;
    Row& row = rows_[i];
    QList<int> changed;
    if (row.checked != isChecked) changed << firstValueRole + checked;
    if (row.covered != isCovered) changed << firstValueRole + covered;
    row.checked = isChecked;
    row.covered = isCovered;
    if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
}

void ExploreRows::retell(int i, const QList<Value>& values) {
    if (rows_.isEmpty() || i >= count()) return;
    QList<int> roles;
    for (Value v : values) roles << firstValueRole + v;
    if (i < 0)
        emit dataChanged(index(0), index(count() - 1), roles);
    else
        emit dataChanged(index(i), index(i), roles);
}

}  // namespace quillmoor
