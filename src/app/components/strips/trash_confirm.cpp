// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/trash_confirm.h"

#include "app/components/text/formatters.h"
#include "core/session/quillmoor_session.h"
#include "core/storage/large_files.h"
#include "support/byte_math.h"
#include "support/enum_names.h"
#include "support/path_text.h"

namespace quillmoor {

namespace TrashConfirmSheet {

// Turns picked items into the texts and rows of the confirmation. The free functions work on the
// list they are given and keep no state; the title takes its noun from the kinds of all items
// together. setItems() brings the parts together: it stores the items, derives title, total and
// rows from them, and emits changed() last, so a listener reads values that belong to the same
// list.
std::string noun(const std::vector<TrashConfirmItem>& items) {
    std::vector<std::optional<bool>> flags;
    flags.reserve(items.size());
    for (const auto& item : items) flags.emplace_back(item.isDirectory);
    return QuillmoorSession::PickBatch::nounFor(flags);
}

QString title(const std::vector<TrashConfirmItem>& items) {
    const QString what = displayText(noun(items));
    const QString phrase =
        items.size() == 1 ? QStringLiteral("1 ") + what : QString::number(items.size()) + QLatin1Char(' ') + what + 's';
    return QStringLiteral("Move ") + phrase + QStringLiteral(" to the Trash?");
}

std::int64_t total(const std::vector<TrashConfirmItem>& items) {
    std::int64_t sum = 0;
    // A plain + could overflow the signed sum, which is undefined behaviour.
    for (const auto& item : items) sum = bytes::addCount(sum, item.bytes);
    return sum;
}

QString kindName(const std::optional<FileKind>& kind) {
    if (!kind) return {};
    const auto name = toString(*kind);
    // The size is passed along so that the conversion does not depend on a terminating null.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

}  // namespace TrashConfirmSheet

TrashConfirm::TrashConfirm(QObject* parent)
    : QObject(parent),
      rows_(new KeyedListModel({"name", "location", "sizeText", "kind", "isDirectory", "hidden", "repository"}, this)) {
    // Fills title and total for the empty list, so both are readable before any items arrive;
    // rows_ already exists here, as setItems() needs it.
    setItems({}, {});
}

void TrashConfirm::setItems(std::vector<TrashConfirmItem> items, const std::string& home) {
    // The parameter is moved from here on, so everything below reads items_.
    items_ = std::move(items);
    title_ = TrashConfirmSheet::title(items_);
    totalText_ = formatBytes(TrashConfirmSheet::total(items_));
    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(items_.size()));
    for (const auto& item : items_) {
        // Base64 turns any path bytes into plain ASCII without loss, while decoding them as text
        // could make two different paths the same key. The cells after the key must keep the order
        // of the role names given in the constructor.
        rows.push_back({QString::fromLatin1(QByteArray::fromStdString(item.path).toBase64()),
                        {displayText(lastComponent(item.path)), displayText(LargeFiles::location(item.path, home)),
                         formatBytes(item.bytes), TrashConfirmSheet::kindName(item.kind), item.isDirectory, item.hidden,
                         item.repository}});
    }
    rows_->setRows(std::move(rows));
    emit changed();
}

}  // namespace quillmoor
