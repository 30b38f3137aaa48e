// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The explore list's rows: one per child of the zoomed folder. A row holds only what changes with
// the tree or the ticks (bytes, swatch, ticked, covered) and where its path lies in one text the
// rows share; its key and texts (name, note, refusal, problem) are made when a view reads them, so
// zooming into a folder of 100,000 items costs one copy of their paths, not 100,000 keys, names
// and gate checks. The first lookup by key or path after a zoom makes the keys once (the hash of
// `KeyedRowsModel::indexOf`).
//
// Like every list, rows have stable keys (made from the path) and `setRows` tells views only what
// changed.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/components/lists/keyed_rows_model.h"

namespace quillmoor {

class ExploreRows : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from view models")

public:
    enum Value {
        name,
        note,
        sizeText,
        swatch,
        refusal,
        canTick,
        problem,
        checked,
        covered,
        help,
        zoomable,  // a folder: the row shows its chevron on hover and offers "Zoom In"
        inOther,   // too small for an arc of its own: the chart's "Other" holds it
        valueCount
    };
    static const QList<QByteArray>& roleList();

    // A row as handed in and as read back. The path handed in is copied; the one read back points
    // into the rows' text and holds until the rows next change.
    struct Row {
        std::string_view path;
        std::int64_t bytes = 0;
        QColor color;
        bool checked = false;
        bool covered = false;
        bool inOther = false;
    };

    // What a row's texts are made from; asked when a view reads them.
    struct Texts {
        std::function<QString(std::string_view path)> name;
        std::function<std::optional<std::string>(std::string_view path)> note;
        std::function<std::optional<std::string>(std::string_view path)> refusal;
        std::function<std::optional<std::string>(std::string_view path)> problem;
        std::function<bool(std::string_view path)> zoomable;  // false for a file
    };

    explicit ExploreRows(Texts texts, QObject* parent = nullptr);

    void setRows(const std::vector<Row>& rows);
    // Another folder's rows: none is kept, so views are told once (a reset) instead of row by row,
    // which for 100,000 rows is most of a zoom. Rows with a path already seen are dropped.
    void replaceRows(const std::vector<Row>& rows);
    // A kept row's new tick state, told as the roles that changed.
    void setTicks(int index, bool checked, bool covered);

    int count() const override { return diffing_ ? int(diffing_->size()) : int(rows_.size()); }
    // Made from the row's path when asked.
    QString key(int index) const override;
    QVariant value(int row, int value) const override;
    Row row(int index) const;
    std::string_view path(int index) const;
    // The row of `path`, or -1.
    int indexOfPath(std::string_view path) const;

private:
    // A row as kept: its path is text_[at, at + length).
    struct Kept {
        std::size_t at = 0;
        std::size_t length = 0;
        std::int64_t bytes = 0;
        QColor color;
        bool checked = false;
        bool covered = false;
        bool inOther = false;
    };
    // The diff of `setRows` matches rows by key; while it runs, the rows are these.
    struct Keyed {
        QString key;
        Kept kept;
    };
    const Kept& kept(int index) const { return diffing_ ? (*diffing_)[index].kept : rows_[std::size_t(index)]; }
    Kept& kept(int index) { return diffing_ ? (*diffing_)[index].kept : rows_[std::size_t(index)]; }
    std::string_view pathOf(const Kept& row) const { return std::string_view(text_).substr(row.at, row.length); }
    // Appends `incoming` to `rows`, their paths to `text`; a path listed twice is dropped.
    static void keep(const std::vector<Row>& incoming, std::vector<Kept>& rows, std::string& text);

    Texts texts_;
    // The paths of all rows, one after another: a zoom copies them at once instead of making a
    // string per row; the buffers are reused from zoom to zoom.
    std::string text_;
    std::vector<Kept> rows_;
    QList<Keyed>* diffing_ = nullptr;
};

}  // namespace quillmoor
