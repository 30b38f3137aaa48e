// SPDX-License-Identifier: GPL-3.0-or-later
#include "cleanup_rows.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "app/components/text/formatters.h"
#include "app/components/text/held_text.h"
#include "app/components/text/key_text.h"
#include "cleanup_figures.h"
#include "core/findings/tagging.h"
#include "support/path_text.h"

namespace quillmoor {

QString CleanupRows::stuckReason(const FindingItem& item) {
    if (item.unremovableBytes < 1 && item.hold.cause == platform::HoldCause::none) return {};
    return heldReason(item.hold);
}

QString CleanupRows::stuckLine(const FindingItem& item) {
    return heldText(item.unremovableBytes, item.hold);
}

const QList<QByteArray>& CleanupRows::roleList() {
    static const QList<QByteArray> roles{"kind",        "findingId",  "title",     "detail",     "sizeText", "ofText",
                                         "checkState",  "selectable", "expanded",  "colorValue", "inkLight", "keep",
                                         "safety",      "path",       "tag",       "locked",     "selected", "delay",
                                         "isDirectory", "symbol",     "tagActive", "stuckText"};
    return roles;
}

CleanupRows::CleanupRows(std::function<bool(const std::string&)> isSelected, QObject* parent)
    : KeyedRowsModel(roleList(), parent), isSelected_(std::move(isSelected)) {}

QVariant CleanupRows::value(int index, int v) const {
    const Row& row = rows_[index];
    return row.item ? itemValue(row, Value(v)) : row.values.value(v);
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
            return displayText(item.name);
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
            return displayPath(keyText(item.path), finding.root);
        case tag:
            return item.tag ? displayText(*item.tag) : QString();
        case tagActive:
            return item.tag && Tagging::isActiveTag(*item.tag);
        case stuckText:
            return stuckLine(item);
        case locked:
            return item.locked;
        case selected:
            return row.selected;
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
        case symbol:
        case valueCount:
            break;
    }
    return QString();
}

bool CleanupRows::takeOver(Row& kept, Row&& next) {
    if (next.item) next.selected = isSelected_(next.item->path);
    bool changed;
    if (kept.item && next.item)
        changed = kept.selected != next.selected || kept.position != next.position ||
                  (kept.item != next.item && !(*kept.item == *next.item)) ||
                  (kept.finding != next.finding && !(*kept.finding == *next.finding));
    else
        changed = kept.item || next.item || kept.values != next.values;
    kept = std::move(next);
    return changed;
}

void CleanupRows::setRows(QList<Row> incoming, std::shared_ptr<const void> keepAlive) {
    const RowsChange change(*this);
    // The rows being replaced point into the old hold until they are handed the new one.
    const auto previous = std::exchange(keepAlive_, std::move(keepAlive));

    // Changed rows are told in contiguous runs, naming every role: re-reading costs only the rows
    // on screen.
    int runFirst = -1, runLast = -1;
    const auto flush = [&] {
        if (runFirst >= 0) emit dataChanged(index(runFirst), index(runLast));
        runFirst = runLast = -1;
    };
    const auto note = [&](int i, bool changed) {
        if (!changed) return;
        if (runFirst >= 0 && i != runLast + 1) flush();
        if (runFirst < 0) runFirst = i;
        runLast = i;
    };

    bool sameKeys = incoming.size() == rows_.size();
    for (qsizetype i = 0; sameKeys && i < rows_.size(); ++i) sameKeys = rows_[i].key == incoming[i].key;
    if (sameKeys) {
        for (int i = 0; i < rows_.size(); ++i) note(i, takeOver(rows_[i], std::move(incoming[i])));
    } else {
        for (Row& row : incoming)
            if (row.item) row.selected = isSelected_(row.item->path);
        applyRows(rows_, std::move(incoming),
                  [&](int i, Row& kept, Row&& next) { note(i, takeOver(kept, std::move(next))); });
    }
    flush();
}

void CleanupRows::updateValues(const QHash<QString, QList<QVariant>>& fresh,
                               const std::optional<std::vector<std::string>>& flipped) {
    // A tick names one path or a few: compared as they are, a set only for many.
    constexpr std::size_t fewPaths = 8;
    std::unordered_set<std::string_view> many;
    if (flipped && flipped->size() > fewPaths) many.insert(flipped->begin(), flipped->end());
    const auto wasFlipped = [&](const std::string& itemPath) {
        if (!flipped) return true;
        if (flipped->size() > fewPaths) return many.contains(itemPath);
        return std::find(flipped->begin(), flipped->end(), itemPath) != flipped->end();
    };
    static const QList<int> selectedRole{firstValueRole + selected};
    ChangedRuns runs(*this);
    for (int i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (!row.item) {
            const auto it = fresh.constFind(row.key);
            if (it != fresh.cend()) runs.note(i, takeValues(row.values, QList<QVariant>(*it)));
            continue;
        }
        if (!wasFlipped(row.item->path)) continue;
        const bool now = isSelected_(row.item->path);
        if (now == row.selected) continue;
        row.selected = now;
        runs.note(i, selectedRole);
    }
    runs.flush();
}

}  // namespace quillmoor
