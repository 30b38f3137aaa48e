// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftover_rows.h"

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

using namespace LeftoverRules;

// Builds a list model's rows from a snapshot of leftover groups and tells views which roles differ
// from the last build. build lays out light rows that point into groups_ by position, pairs them
// with the old rows through applyRows and carries a row's texts over where nothing they depend on
// changed. value answers a view's read, and textsOf formats a group's texts on the first such
// read. Rows, snapshot, home folder and time belong together, so build replaces them all in one
// call.
const QList<QByteArray>& LeftoverRows::roleList() {
    // Must keep the order of Value, since a role is computed as firstValueRole plus the
    // enumerator.
    static const QList<QByteArray> roles{"kind", "name",     "letter",  "detail",   "sizeText", "checkState",
                                         "help", "indented", "divider", "expanded", "tickable", "stuckText"};
    return roles;
}

LeftoverRows::LeftoverRows(QObject* parent)
    : KeyedRowsModel(roleList(), parent), groups_(std::make_shared<const std::vector<LeftoverGroup>>()) {}

// Only for rows with a group: the small row's -1 is no valid position, so value tests for it
// first. The reference holds as long as the row keeps its texts.
const LeftoverRows::Texts& LeftoverRows::textsOf(const Row& row) const {
    if (!row.texts) {
        const LeftoverGroup& group = (*groups_)[std::size_t(row.group)];
        if (!dates_) dates_.emplace(now_);
        // A group no clean can take any of shows no size to take: its line says what stays.
        const QString size = group.held() ? QStringLiteral("\u2014") : formatBytes(group.bytes());
        row.texts = std::make_shared<const Texts>(Texts{displayText(group.displayName.value_or(group.id)),
                                                        tileLetter(group.displayName), detailText(group, *dates_), size,
                                                        helpText(group, home_), LeftoverRules::stuckText(group)});
    }
    return *row.texts;
}

QVariant LeftoverRows::value(int index, int v) const {
    const Row& row = rows_[index];
    const bool small = row.group < 0;
    switch (Value(v)) {
        case kind:
            return small ? QStringLiteral("small") : QStringLiteral("group");
        case name:
            return small ? row.smallName : textsOf(row).name;
        case letter:
            return small ? QStringLiteral("+") : textsOf(row).letter;
        case detail:
            return small ? QStringLiteral("Under 50 MB each") : textsOf(row).detail;
        case sizeText:
            return small ? row.smallSize : textsOf(row).size;
        case checkState:
            return row.checkState;
        case help:
            return small ? QString() : textsOf(row).help;
        case indented:
            return row.indented;
        case divider:
            return row.divider;
        case expanded:
            return row.expanded;
        case tickable:
            return row.tickable;
        case stuckText:
            return small ? QString() : textsOf(row).stuck;
        case valueCount:
            break;
    }
    return {};
}

// Compares the fields the texts are made from, not the texts, so no formatting is needed. Ticks
// and layout are compared in build.
QList<int> LeftoverRows::changedRoles(const LeftoverGroup& was, const LeftoverGroup& now) {
    QList<int> roles;
    const auto add = [&](Value v) {
        // Several fields can touch the same role, as a new name and new items both do with
        // `detail`; it is listed once.
        if (!roles.contains(firstValueRole + v)) roles << firstValueRole + v;
    };
    if (was.displayName != now.displayName) add(name), add(letter), add(detail);
    if (was.removedAbout != now.removedAbout) add(detail);
    if (was.items != now.items) add(detail), add(sizeText), add(help);
    // The line of what stays follows the first locked item, when it came, went or changed.
    const FindingItem* wasHeld = was.heldItem();
    // The negations turn the pointers into booleans, so the first test is true when just one of
    // the two is null. The second then reads both only when both exist.
    const FindingItem* nowHeld = now.heldItem();
    if (!wasHeld != !nowHeld ||
        (wasHeld && (wasHeld->unremovableBytes != nowHeld->unremovableBytes || !(wasHeld->hold == nowHeld->hold))))
        add(stuckText);
    return roles;
}

void LeftoverRows::build(Groups groups, const Folding& folding, const Choice& choice, bool smallExpanded,
                         const std::string& home, const QDateTime& now) {
    // Keeps groups_ from ever being null, as the constructor does, so it can be dereferenced
    // without a check.
    if (!groups) groups = std::make_shared<const std::vector<LeftoverGroup>>();
    // Relative dates read in minutes at the finest, so texts made this minute still hold.
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    // Both comparisons need the values of the last build and so come before the members are
    // overwritten.
    const bool newMinute = minute != minute_;
    const bool newHome = home != home_;
    // The old snapshot is held to the end of the call, because the kept rows' positions still
    // refer to it while they are compared.
    const Groups previous = std::exchange(groups_, std::move(groups));
    const bool sameGroups = previous == groups_;
    home_ = home;
    now_ = now;
    minute_ = minute;
    // Made against the old time; the next text to be formatted builds it anew from now_.
    dates_.reset();

    const auto& all = *groups_;
    const QString on = QStringLiteral("on"), off = QStringLiteral("off");
    QList<Row> target;
    target.reserve(qsizetype(all.size()) + 1);
    const auto add = [&](std::size_t i, bool indent) {
        Row row;
        row.key = keyText(all[i].id);
        row.group = int(i);
        row.checkState = ticked(choice, all[i]) ? on : off;
        row.tickable = LeftoverRules::tickable(all[i]);
        row.indented = indent;
        row.divider = !target.isEmpty();
        target.append(std::move(row));
    };
    if (!folding.folded) {
        for (std::size_t i = 0; i < all.size(); ++i) add(i, false);
    } else {
        for (std::size_t i : folding.big) add(i, false);
        std::size_t ticks = 0;
        std::size_t tickables = 0;  // a held group is never ticked, so never keeps the box from "on"
        std::int64_t bytes = 0;
        for (std::size_t i : folding.small) {
            ticks += ticked(choice, all[i]) ? 1 : 0;
            tickables += LeftoverRules::tickable(all[i]) ? 1 : 0;
            // The local `bytes` doesn't hide the namespace here, as a name before :: is looked up
            // only among namespaces and types.
            bytes = bytes::add(bytes, all[i].bytes());
        }
        Row row;
        row.key = keyText(smallRowID());
        // With five small groups, one of them held, four ticks give "on", three give "mixed" and
        // none gives "off". If all are held, both counts are 0 and the first test keeps the box
        // off.
        row.checkState = ticks > 0 && ticks == tickables ? on : ticks > 0 ? QStringLiteral("mixed") : off;
        row.divider = !target.isEmpty();
        row.expanded = smallExpanded;
        row.smallName = QString::number(folding.small.size()) + QStringLiteral(" more small ones");
        row.smallSize = formatBytes(bytes);
        target.append(std::move(row));
        if (smallExpanded)
            for (std::size_t i : folding.small) add(i, true);
    }

    const RowsChange change(*this);
    ChangedRuns told(*this);
    applyRows(rows_, std::move(target), [&](int index, Row& kept, Row&& next) {
        const auto role = [](Value v) { return firstValueRole + v; };
        QList<int> changed;
        if (kept.group >= 0 && next.group >= 0) {
            // The same snapshot and place: the same group, without looking.
            if (!sameGroups || kept.group != next.group)
                changed = changedRoles((*previous)[std::size_t(kept.group)], all[std::size_t(next.group)]);
            if (newMinute && !changed.contains(role(detail))) changed << role(detail);
            if (newHome && !changed.contains(role(help))) changed << role(help);
            // Decided before the tick and layout roles are added below, so ticking a group or
            // moving its divider doesn't cost it its formatted texts.
            if (changed.isEmpty()) next.texts = std::move(kept.texts);
        } else {
            if (kept.smallName != next.smallName) changed << role(name);
            if (kept.smallSize != next.smallSize) changed << role(sizeText);
        }
        if (kept.checkState != next.checkState) changed << role(checkState);
        if (kept.indented != next.indented) changed << role(indented);
        if (kept.divider != next.divider) changed << role(divider);
        if (kept.expanded != next.expanded) changed << role(expanded);
        if (kept.tickable != next.tickable) changed << role(tickable);
        // Overwrites the old row, so each comparison has to come before it.
        kept = std::move(next);
        told.note(index, changed);
    });
    told.flush();
}

}  // namespace quillmoor
