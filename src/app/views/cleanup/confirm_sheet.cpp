// SPDX-License-Identifier: GPL-3.0-or-later
#include "confirm_sheet.h"

#include <QStringList>
#include <algorithm>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

const std::array<ConfirmSheet::Section, 3>& ConfirmSheet::sections() {
    static constexpr std::array<Section, 3> table{{
        {CleanAction::deleteRegenerable, false},
        {CleanAction::trash, false},
        {CleanAction::emptyTrash, true},
    }};
    return table;
}

QString ConfirmSheet::sectionTitle(CleanAction action) {
    switch (action) {
        case CleanAction::deleteRegenerable:
            return QStringLiteral("Deleted now — rebuilds itself");
        case CleanAction::trash:
            return QStringLiteral("Moved to Trash — Undo for 7 days");
        case CleanAction::emptyTrash:
            return QStringLiteral("Emptied from Trash — cannot be undone");
        case CleanAction::none:
            break;
    }
    return {};
}

std::vector<ConfirmSheet::Row> ConfirmSheet::rows(const std::vector<Finding>& findings, const Selection& selection,
                                                  CleanAction action) {
    std::vector<Row> out;
    for (const Finding& finding : findings) {
        if (finding.rule.action != action) continue;
        Row row{finding.rule.id, finding.rule.name};
        for (const FindingItem& item : finding.items.vector()) {
            if (item.locked) continue;
            ++row.of;
            if (!selection.selected.contains(item.path)) continue;
            ++row.picked;
            row.bytes = bytes::add(row.bytes, item.bytes);
        }
        if (row.picked > 0) out.push_back(std::move(row));
    }
    return out;
}

QString ConfirmSheet::message(const std::vector<Finding>& findings, const Selection& selection) {
    QStringList sentences;
    for (const Section& section : sections())
        if (!rows(findings, selection, section.action).empty()) sentences << sectionTitle(section.action) + u'.';
    return sentences.join(u' ');
}

bool ConfirmSheet::cannotBeUndone(const std::vector<Finding>& findings, const Selection& selection) {
    return std::ranges::any_of(sections(), [&](const Section& section) {
        return section.danger && !rows(findings, selection, section.action).empty();
    });
}

QString ConfirmSheet::pickedText(const Row& row) {
    if (row.picked >= row.of) return {};
    return QStringLiteral("· ") + formatCount(row.picked) + QStringLiteral(" of ") + formatCount(row.of);
}

QList<QByteArray> ConfirmSheet::roles() {
    return {"kind", "title", "danger", "pickedText", "sizeText", "first", "last"};
}

QList<KeyedListModel::Row> ConfirmSheet::lines(const std::vector<Finding>& findings, const Selection& selection) {
    QList<KeyedListModel::Row> out;
    for (const Section& section : sections()) {
        const auto shown = rows(findings, selection, section.action);
        if (shown.empty()) continue;
        const QString action = keyText(toString(section.action));
        out.append({QStringLiteral("s:") + action,
                    {QStringLiteral("section"), sectionTitle(section.action), section.danger, QString(), QString(),
                     false, false}});
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Row& row = shown[i];
            out.append({QStringLiteral("r:") + action + QLatin1Char(':') + keyText(row.id),
                        {QStringLiteral("row"), displayText(row.name), false, pickedText(row), formatBytes(row.bytes),
                         i == 0, i + 1 == shown.size()}});
        }
    }
    return out;
}

}  // namespace quillmoor
