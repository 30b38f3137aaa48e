// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleanup list's rows: group headers, finding rows and, under each opened finding, its items.
// Group and finding rows are built whole (there are few of them); an item row keeps only where
// its item is and makes its values when a view asks, so opening a finding of 10,000 items costs
// the keys of its rows and what the rows on screen show, not every row's texts.
//
// Like every list, rows have stable keys and `setRows` tells views only what changed.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/components/lists/keyed_rows_model.h"

#ifndef Q_MOC_RUN
#include "core/findings/finding.h"
#endif

namespace quillmoor {

class CleanupRows : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from view models")

public:
    // The values of every row, in this order (QML reads them by these names).
    enum Value {
        kind,  // "group", "finding" or "item"
        findingId,
        title,
        detail,
        sizeText,
        ofText,
        checkState,
        selectable,
        expanded,
        colorValue,
        inkLight,
        keep,
        safety,
        path,
        tag,
        locked,
        selected,
        delay,
        isDirectory,
        symbol,     // a finding's icon name
        tagActive,  // the item's tag says its project is still in use
        stuckText,  // how much of the item a clean can't take, and why; empty for most
        valueCount
    };
    static const QList<QByteArray>& roleList();
    // The line under an item that a clean can't take whole: how much stays, and why.
    static QString stuckLine(const FindingItem& item);
    // Why a clean can't take the item's unremovable bytes; "" when it can take them all.
    static QString stuckReason(const FindingItem& item);

    // What the items of one finding share.
    struct FindingContext {
        QString id;
        bool selectable = false;
        std::uint32_t color = 0;
        std::uint32_t inkLight = 0;
        bool keep = false;
        QString root;  // shown as "~"
        bool operator==(const FindingContext&) const = default;
    };

    struct Row {
        QString key;
        QList<QVariant> values;             // group and finding rows: every value, in `Value` order
        const FindingItem* item = nullptr;  // item rows
        const FindingContext* finding = nullptr;
        int position = 0;       // the item's place under its finding
        bool selected = false;  // item rows: the tick last told to views
    };

    // `isSelected` answers the item rows' "selected" value when a view asks.
    explicit CleanupRows(std::function<bool(const std::string& path)> isSelected, QObject* parent = nullptr);

    // Replaces the rows. Item rows point into what `keepAlive` holds; it is kept as long as they are.
    // Views hear only of rows whose shown values changed (for item rows, also their tick), in
    // contiguous runs; the same keys in the same order cost one pass, without the keyed diff.
    void setRows(QList<Row> rows, std::shared_ptr<const void> keepAlive);
    // Keeps the rows and their order: group and finding rows take their values from `fresh` (by
    // key; a row missing there keeps its own), and item rows re-read their tick only when their
    // path is in `flipped` (every item row when nullopt). Views hear of the changed roles only.
    void updateValues(const QHash<QString, QList<QVariant>>& fresh,
                      const std::optional<std::vector<std::string>>& flipped);
    const QList<Row>& rows() const { return rows_; }
    const Row& row(int index) const { return rows_[index]; }
    int count() const override { return int(rows_.size()); }
    QString key(int index) const override { return rows_[index].key; }
    QVariant value(int row, int value) const override;

private:
    QVariant itemValue(const Row& row, Value value) const;
    // Takes over `next` into the kept row `kept`; whether a view would show anything new.
    bool takeOver(Row& kept, Row&& next);

    std::function<bool(const std::string&)> isSelected_;
    QList<Row> rows_;
    std::shared_ptr<const void> keepAlive_;
};

}  // namespace quillmoor
