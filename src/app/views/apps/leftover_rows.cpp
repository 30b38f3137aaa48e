// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftover_rows.h"

#include "app/components/formatters.h"
#include "support/byte_math.h"

namespace quillmoor {

using namespace LeftoverRules;

QList<KeyedListModel::Row> leftoverRows(const std::vector<LeftoverGroup>& groups, const Folding& folding,
                                        const Choice& choice, bool smallExpanded, const std::string& home,
                                        const QDateTime& now) {
    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(groups.size()) + 1);
    const auto add = [&](const LeftoverGroup& group, bool indented) {
        rows.append({QString::fromStdString(group.id),
                     {QStringLiteral("group"), QString::fromStdString(group.displayName.value_or(group.id)),
                      tileLetter(group.displayName), detailText(group, now), formatBytes(group.bytes()),
                      ticked(choice, group) ? QStringLiteral("on") : QStringLiteral("off"), helpText(group, home),
                      indented, !rows.isEmpty(), false}});
    };
    if (!folding.folded) {
        for (const auto& group : groups) add(group, false);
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
    return rows;
}

}  // namespace quillmoor
