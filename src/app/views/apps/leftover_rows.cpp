// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftover_rows.h"

#include "app/components/formatters.h"
#include "support/byte_math.h"

namespace quillmoor {

using namespace LeftoverRules;

const LeftoverRows::Texts& LeftoverRows::texts(const LeftoverGroup& group, const std::string& home,
                                               const RelativeDateTexts& now) {
    if (auto kept = used_.find(group.id); kept != used_.end()) return kept->second;
    if (auto cached = cache_.find(group.id); cached != cache_.end() && cached->second.group == group)
        return used_.emplace(group.id, std::move(cached->second)).first->second;
    Texts made{group,
               QString::fromStdString(group.displayName.value_or(group.id)),
               tileLetter(group.displayName),
               detailText(group, now),
               formatBytes(group.bytes()),
               helpText(group, home)};
    return used_.insert_or_assign(group.id, std::move(made)).first->second;
}

QList<KeyedListModel::Row> LeftoverRows::build(const std::vector<LeftoverGroup>& groups, const Folding& folding,
                                               const Choice& choice, bool smallExpanded, const std::string& home,
                                               const QDateTime& now) {
    // Relative dates read in minutes at the finest, so texts made this minute still hold.
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    if (home != home_ || minute != minute_) cache_.clear();
    home_ = home;
    minute_ = minute;
    used_.clear();
    const RelativeDateTexts zoned(now);
    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(groups.size()) + 1);
    const auto add = [&](const LeftoverGroup& group, bool indented) {
        const Texts& t = texts(group, home, zoned);
        rows.append({QString::fromStdString(group.id),
                     {QStringLiteral("group"), t.name, t.letter, t.detail, t.size,
                      ticked(choice, group) ? QStringLiteral("on") : QStringLiteral("off"), t.help, indented,
                      !rows.isEmpty(), false}});
    };
    if (!folding.folded) {
        for (const auto& group : groups) add(group, false);
        cache_.swap(used_);
        return rows;
    }
    for (std::size_t i : folding.big) add(groups[i], false);
    std::size_t on = 0;
    std::int64_t bytes = 0;
    for (std::size_t i : folding.small) {
        on += ticked(choice, groups[i]) ? 1 : 0;
        bytes = bytes::add(bytes, groups[i].bytes());
    }
    const QString state = on == folding.small.size() ? QStringLiteral("on")
                          : on > 0                   ? QStringLiteral("mixed")
                                                     : QStringLiteral("off");
    rows.append({QString::fromStdString(smallRowID()),
                 {QStringLiteral("small"), QString::number(folding.small.size()) + QStringLiteral(" more small ones"),
                  QStringLiteral("+"), QStringLiteral("Under 50 MB each"), formatBytes(bytes), state, QString(), false,
                  !rows.isEmpty(), smallExpanded}});
    if (smallExpanded)
        for (std::size_t i : folding.small) add(groups[i], true);
    cache_.swap(used_);
    return rows;
}

}  // namespace quillmoor
