// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The large-files list's rows, keyed by the file's path bytes (rowKey). A row holds
// what changes with the list or the ticks; the last-opened cell, the refusal, the problem and the
// folder text are asked of the screen when a view reads them, so a batch of last-opened dates
// changes only its own rows (`notifyRolesChangedForPaths`) and a list of 10,000 files builds no texts for the
// rows out of view.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/components/lists/keyed_rows_model.h"
#include "large_files_rules.h"

namespace quillmoor {

class LargeFileRows : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from view models")

public:
    enum Value {
        name,
        kind,
        location,
        sizeText,
        useText,
        useLook,  // "checking", "plain" or "faint"
        stale,
        useHelp,
        refusal,
        problem,
        checked,
        help,
        valueCount
    };
    static const QList<QByteArray>& roleList();

    struct Row {
        QString key;
        BigFile file;
        bool checked = false;
        bool operator==(const Row&) const = default;
    };

    struct Texts {
        std::function<QString(const std::string& path)> location;
        std::function<LargeFilesRules::Cell(const BigFile& file)> cell;
        std::function<std::optional<std::string>(const std::string& path)> refusal;
        std::function<std::optional<std::string>(const std::string& path)> problem;
    };

    explicit LargeFileRows(Texts texts, QObject* parent = nullptr);

    void setRows(QList<Row> rows);
    void setChecked(int index, bool checked);
    // The live texts of the rows of these paths may read differently now: views are told those
    // roles changed (`notifyRolesChanged` for rows by index).
    void notifyRolesChangedForPaths(const std::vector<std::string>& paths, const QList<int>& values);

    int count() const override { return int(rows_.size()); }
    QString key(int index) const override { return rows_[index].key; }
    QVariant value(int row, int value) const override;
    const Row& row(int index) const { return rows_[index]; }
    const QList<Row>& rows() const { return rows_; }

private:
    Texts texts_;
    QList<Row> rows_;
};

}  // namespace quillmoor
