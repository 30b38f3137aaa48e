// SPDX-License-Identifier: GPL-3.0-or-later
#include "explore_rows.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/components/text/formatters.h"
#include "explore_rules.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

const QList<QByteArray>& ExploreRows::roleList() {
    static const QList<QByteArray> roles{"name",    "note",    "sizeText", "swatch", "refusal",  "canTick",
                                         "problem", "checked", "covered",  "help",   "zoomable", "inOther"};
    return roles;
}

ExploreRows::ExploreRows(Texts texts, QObject* parent) : KeyedRowsModel(roleList(), parent), texts_(std::move(texts)) {}

ExploreRows::Row ExploreRows::row(int index) const {
    const Kept& row = kept(index);
    return {pathOf(row), row.bytes, row.color, row.checked, row.covered, row.inOther};
}

std::string_view ExploreRows::path(int index) const {
    return pathOf(kept(index));
}

QString ExploreRows::key(int index) const {
    return ExploreRules::rowKey(pathOf(kept(index)));
}

int ExploreRows::indexOfPath(std::string_view path) const {
    return indexOf(ExploreRules::rowKey(path));
}

QVariant ExploreRows::value(int index, int v) const {
    const Kept& row = kept(index);
    const std::string_view path = pathOf(row);
    const auto text = [](const std::optional<std::string>& s) { return s ? displayText(*s) : QString(); };
    switch (Value(v)) {
        case name:
            return texts_.name ? texts_.name(path) : displayText(lastComponent(path));
        case note:
            return texts_.note ? text(texts_.note(path)) : QString();
        case sizeText:
            return formatBytes(row.bytes);
        case swatch:
            return row.color;
        case refusal:
            return texts_.refusal ? text(texts_.refusal(path)) : QString();
        case canTick:
            return !(texts_.refusal && texts_.refusal(path));
        case problem:
            return texts_.problem ? text(texts_.problem(path)) : QString();
        case checked:
            return row.checked;
        case covered:
            return row.covered;
        case help: {
            // Known from the path, or given by the gate when the row was ticked.
            auto why = texts_.refusal ? texts_.refusal(path) : std::nullopt;
            if (!why && texts_.problem) why = texts_.problem(path);
            return ExploreRules::rowHelp(why, !texts_.zoomable || texts_.zoomable(path));
        }
        case zoomable:
            return !texts_.zoomable || texts_.zoomable(path);
        case inOther:
            return row.inOther;
        case valueCount:
            break;
    }
    return {};
}

void ExploreRows::keep(const std::vector<Row>& incoming, std::vector<Kept>& rows, std::string& text) {
    // Keys are paths; a tree read from a damaged cache may list one twice. One flat table of
    // indices by hash finds them without an allocation per row.
    std::size_t length = text.size();
    for (const Row& row : incoming) length += row.path.size();
    text.reserve(length);
    rows.reserve(rows.size() + incoming.size());
    const std::size_t first = rows.size();
    std::size_t buckets = 16;
    while (buckets < 2 * incoming.size()) buckets *= 2;
    std::vector<std::uint32_t> table(buckets, UINT32_MAX);
    const std::hash<std::string_view> hash;
    std::size_t dropped = 0;
    for (const Row& row : incoming) {
        std::size_t slot = hash(row.path) & (buckets - 1);
        bool twice = false;
        for (; table[slot] != UINT32_MAX; slot = (slot + 1) & (buckets - 1)) {
            const Kept& seen = rows[first + table[slot]];
            if (std::string_view(text).substr(seen.at, seen.length) == row.path) {
                twice = true;
                break;
            }
        }
        if (twice) {
            ++dropped;
            continue;
        }
        table[slot] = std::uint32_t(rows.size() - first);
        rows.push_back(Kept{text.size(), row.path.size(), row.bytes, row.color, row.checked, row.covered, row.inOther});
        text.append(row.path);
    }
    if (dropped > 0) qCWarning(logApp) << "explore: rows dropped for a path listed twice:" << dropped;
}

void ExploreRows::setRows(const std::vector<Row>& incoming) {
    const RowsChange change(*this);
    // The kept and the incoming rows, keyed, their paths in one text (compacted afterwards).
    std::vector<Kept> next;
    keep(incoming, next, text_);
    const auto keyed = [&](const Kept& row) { return Keyed{ExploreRules::rowKey(pathOf(row)), row}; };
    QList<Keyed> now, target;
    now.reserve(qsizetype(rows_.size()));
    target.reserve(qsizetype(next.size()));
    for (const Kept& row : rows_) now.append(keyed(row));
    for (const Kept& row : next) target.append(keyed(row));
    diffing_ = &now;
    applyRows(now, std::move(target), [&](int i, Keyed& was, Keyed&& to) {
        QList<int> changed;
        if (was.kept.bytes != to.kept.bytes) changed << firstValueRole + sizeText;
        if (was.kept.color != to.kept.color) changed << firstValueRole + swatch;
        if (was.kept.checked != to.kept.checked) changed << firstValueRole + checked;
        if (was.kept.covered != to.kept.covered) changed << firstValueRole + covered;
        if (was.kept.inOther != to.kept.inOther) changed << firstValueRole + inOther;
        was = std::move(to);
        if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
    });
    diffing_ = nullptr;
    std::string text;
    text.reserve(text_.size());
    rows_.clear();
    rows_.reserve(std::size_t(now.size()));
    for (const Keyed& row : now) {
        Kept k = row.kept;
        k.at = text.size();
        text.append(pathOf(row.kept));
        rows_.push_back(k);
    }
    text_ = std::move(text);
}

void ExploreRows::replaceRows(const std::vector<Row>& incoming) {
    const RowsChange change(*this);
    // Views read nothing between the two halves of a reset: the rows are rebuilt in place, in the
    // buffers of the folders shown before (fresh pages for 100,000 rows cost more than copying
    // them; the buffers go with the screen).
    beginResetModel();
    rows_.clear();
    text_.clear();
    keep(incoming, rows_, text_);
    forgetKeys();
    endResetModel();
}

void ExploreRows::setTicks(int i, bool isChecked, bool isCovered) {
    if (i < 0 || i >= count()) return;
    Kept& row = kept(i);
    QList<int> changed;
    if (row.checked != isChecked) changed << firstValueRole + checked;
    if (row.covered != isCovered) changed << firstValueRole + covered;
    row.checked = isChecked;
    row.covered = isCovered;
    if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
}

}  // namespace quillmoor
