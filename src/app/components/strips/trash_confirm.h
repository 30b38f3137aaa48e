// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The confirmation every screen shows before it moves picked items to the Trash: its texts and
// rows, worked out here; `TrashConfirmSheet.qml` lays them out and reports Cancel and Move.
//
//   title     "Move <count phrase> to the Trash?": "1 file", "1 folder", otherwise the number, the
//             noun and "s"; the noun is "file" when every item is a file, "folder" when every item
//             is a folder, "item" otherwise (mixed, or no items: "Move 0 items to the Trash?")
//   total     the items' bytes added up, saturating (a size below 0 adds nothing)
//   a row     name (last path component), location (LargeFiles::location against home: "Home",
//             "Documents › Work", or the parent path outside home), size, the kind tile or the
//             folder/document symbol, and the repository and hidden-folder warnings
//
// Names that are not UTF-8 show U+FFFD for their bad bytes; rows are keyed by the path's bytes, so
// two such paths stay two rows.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/components/lists/keyed_list_model.h"
#include "core/scan/scan_extras.h"

namespace quillmoor {

struct TrashConfirmItem {
    std::string path;
    std::int64_t bytes = 0;
    bool isDirectory = false;
    std::optional<FileKind> kind;  // shows the kind tile when present
    bool hidden = false;           // shows the hidden-folder warning
    bool repository = false;       // shows the code-repository warning
    bool operator==(const TrashConfirmItem&) const = default;
};

namespace TrashConfirmSheet {
std::string noun(const std::vector<TrashConfirmItem>& items);
QString title(const std::vector<TrashConfirmItem>& items);
std::int64_t total(const std::vector<TrashConfirmItem>& items);
// The name of a kind as the kind tile takes it ("video"), or "" for none.
QString kindName(const std::optional<FileKind>& kind);
}  // namespace TrashConfirmSheet

class TrashConfirm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Roles: name, location, sizeText, kind ("" or a FileKind name), isDirectory, hidden, repository.
    Q_PROPERTY(quillmoor::KeyedListModel* rows READ rows CONSTANT)

public:
    explicit TrashConfirm(QObject* parent = nullptr);

    void setItems(std::vector<TrashConfirmItem> items, const std::string& home);
    const std::vector<TrashConfirmItem>& items() const { return items_; }

    QString title() const { return title_; }
    QString totalText() const { return totalText_; }
    int count() const { return int(items_.size()); }
    KeyedListModel* rows() const { return rows_; }

signals:
    void changed();

private:
    std::vector<TrashConfirmItem> items_;
    QString title_;
    QString totalText_;
    KeyedListModel* rows_;
};

}  // namespace quillmoor
