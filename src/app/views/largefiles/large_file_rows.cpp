// SPDX-License-Identifier: GPL-3.0-or-later
#include "large_file_rows.h"

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "app/components/text/row_key.h"
#include "support/enum_names.h"
#include "support/path_text.h"

namespace quillmoor {

// Serves the large-file rows to views: size, kind, name and tick come from the stored rows, while
// the folder, last-opened cell, refusal and problem are asked of the callbacks in texts_ at each
// read. Changes to stored rows are told by setRows and setChecked, which compare old with new; a
// change behind the callbacks shows only once notifyRolesChangedForPaths or notifyRolesChanged
// tells it.
const QList<QByteArray>& LargeFileRows::roleList() {
    // The names stand in the order of the Value enum, whose numbers are used as offsets from
    // firstValueRole: sizeText is 3 there and the fourth name here. A new value needs its name at
    // the same place.
    static const QList<QByteArray> roles{"name",  "kind",    "location", "sizeText", "useText", "useLook",
                                         "stale", "useHelp", "refusal",  "problem",  "checked", "help"};
    return roles;
}

LargeFileRows::LargeFileRows(Texts texts, QObject* parent)
    : KeyedRowsModel(roleList(), parent), texts_(std::move(texts)) {}

QVariant LargeFileRows::value(int index, int v) const {
    const Row& row = rows_[index];
    const auto text = [](const std::optional<std::string>& s) { return s ? displayText(*s) : QString(); };
    // Built only for the four roles that need it, and anew for each of them, so nothing here can
    // hold an outdated answer.
    const auto cell = [&] { return texts_.cell ? texts_.cell(row.file) : LargeFilesRules::Cell{}; };
    switch (Value(v)) {
        case name:
            return displayText(lastComponent(row.file.path));
        case kind: {
            const std::string_view k = toString(row.file.kind);
            return keyText(k);
        }
        case location:
            return texts_.location ? texts_.location(row.file.path) : QString();
        case sizeText:
            return formatBytes(row.file.bytes);
        case useText:
            return cell().text;
        case useLook: {
            switch (cell().look) {
                case LargeFilesRules::Cell::Look::checking:
                    return QStringLiteral("checking");
                case LargeFilesRules::Cell::Look::faint:
                    return QStringLiteral("faint");
                case LargeFilesRules::Cell::Look::plain:
                    break;
            }
            return QStringLiteral("plain");
        }
        case stale:
            return cell().stale;
        case useHelp:
            return cell().help;
        case refusal:
            return texts_.refusal ? text(texts_.refusal(row.file.path)) : QString();
        case problem:
            return texts_.problem ? text(texts_.problem(row.file.path)) : QString();
        case checked:
            return row.checked;
        case help: {
            const auto why = texts_.refusal ? texts_.refusal(row.file.path) : std::nullopt;
            return why ? QStringLiteral("Quillmoor won't move this: ") + displayText(*why) + QStringLiteral(".")
                       : QString();
        }
        case valueCount:
            break;
    }
    return {};
}

void LargeFileRows::setRows(QList<Row> incoming) {
    const RowsChange change(*this);
    ChangedRuns told(*this);
    applyRows(rows_, std::move(incoming), [&](int i, Row& kept, Row&& next) {
        QList<int> changed;
        if (kept.file.bytes != next.file.bytes) changed << firstValueRole + sizeText;
        if (kept.file.kind != next.file.kind) changed << firstValueRole + kind;
        if (kept.file.modified != next.file.modified) changed << firstValueRole + stale << firstValueRole + useHelp;
        if (kept.checked != next.checked) changed << firstValueRole + checked;
        // The old row is overwritten last, because the comparisons above need its values.
        kept = std::move(next);
        told.note(i, changed);
    });
    told.flush();
}

void LargeFileRows::setChecked(int i, bool isChecked) {
    // An index of -1, as a lookup gives for a path without a row, is ignored, so callers may pass
    // it on unchecked.
    if (i < 0 || i >= count() || rows_[i].checked == isChecked) return;
    rows_[i].checked = isChecked;
    emit dataChanged(index(i), index(i), {firstValueRole + checked});
}

void LargeFileRows::notifyRolesChangedForPaths(const std::vector<std::string>& paths, const QList<int>& values) {
    for (const auto& path : paths) {
        const int i = indexOf(rowKey(path));
        // A path without a row, such as a file the filters hide, is skipped.
        if (i >= 0) notifyRolesChanged(i, values);
    }
}

}  // namespace quillmoor
