// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The explore list's rows: one per child of the zoomed folder. A row holds only what changes with
// the tree or the ticks (bytes, swatch, ticked, covered); its texts (name, note, refusal, problem)
// are asked of the screen when a view reads them, so zooming into a folder of 100,000 items costs
// their keys and sizes, not 100,000 names and gate checks.
//
// Like every list, rows have stable keys (the path) and `setRows` tells views only what changed.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <functional>
#include <optional>
#include <string>

#include "app/components/lists/keyed_rows_model.h"

namespace quillmoor {

class ExploreRows : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Value { name, note, sizeText, swatch, refusal, canTick, problem, checked, covered, help, valueCount };
    static const QList<QByteArray>& roleList();

    struct Row {
        QString key;
        std::string path;
        std::int64_t bytes = 0;
        QColor color;
        bool checked = false;
        bool covered = false;
        bool operator==(const Row&) const = default;
    };

    // What a row's texts are made from; asked when a view reads them.
    struct Texts {
        std::function<QString(const std::string& path)> name;
        std::function<std::optional<std::string>(const std::string& path)> note;
        std::function<std::optional<std::string>(const std::string& path)> refusal;
        std::function<std::optional<std::string>(const std::string& path)> problem;
    };

    explicit ExploreRows(Texts texts, QObject* parent = nullptr);

    void setRows(QList<Row> rows);
    // Another folder's rows: none is kept, so views are told once (a reset) instead of row by row,
    // which for 100,000 rows is most of a zoom. Rows with a key already seen are dropped.
    void replaceRows(QList<Row> rows);
    // A kept row's new tick state, told as the roles that changed.
    void setTicks(int index, bool checked, bool covered);
    // The texts of `index` (or of every row, -1) may read differently now.
    void retell(int index, const QList<Value>& values);

    int count() const { return int(rows_.size()); }
    const Row& row(int index) const { return rows_[index]; }
    const QList<Row>& rows() const { return rows_; }
    Q_INVOKABLE int indexOf(const QString& key) const;
    QVariant value(int row, Value value) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    Texts texts_;
    QList<Row> rows_;
};

}  // namespace quillmoor
