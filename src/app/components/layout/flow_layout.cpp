// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/layout/flow_layout.h"

#include <limits>

#include "app/components/layout/flow_rows.h"

namespace quillmoor {

// Changes to spacing, width or the children only request a polish, and `updatePolish` does all the
// measuring and placing in one later pass, so several changes can share it. That pass collects the
// visible children, has `flowRows` break their implicit sizes into rows, publishes the implicit
// size and then positions each child.
FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setHSpacing(qreal value) {
    if (qFuzzyCompare(hSpacing_, value)) return;
    hSpacing_ = value;
    emit spacingChanged();
    polish();
}

void FlowLayout::setVSpacing(qreal value) {
    if (qFuzzyCompare(vSpacing_, value)) return;
    vSpacing_ = value;
    emit spacingChanged();
    polish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        QQuickItem* child = data.item;
        // Only implicit sizes are watched: `updatePolish` sets the children's actual sizes, and
        // listening to those would make each pass request another.
        connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out because the rows depend on width alone, and publishing a new implicit
    // height can itself change the height.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

QList<QQuickItem*> FlowLayout::placedItems() const {
    QList<QQuickItem*> items;
    // A Repeater is a child too, but only stands for the items it makes.
    for (auto* child : childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater")) items.append(child);
    return items;
}

void FlowLayout::updatePolish() {
    const auto items = placedItems();
    std::vector<QSizeF> sizes;
    sizes.reserve(std::size_t(items.size()));
    for (auto* item : items) sizes.emplace_back(item->implicitWidth(), item->implicitHeight());

    constexpr double unlimited = std::numeric_limits<double>::infinity();
    const auto oneRow = flowRows(sizes, unlimited, hSpacing_);
    // Measured without a limit, so the implicit width doesn't depend on how narrow the layout
    // currently is.
    setImplicitWidth(flowSize(oneRow, vSpacing_).width());
    // A layout that has no width yet keeps one row instead of breaking after every item.
    const double limit = width() > 0 ? width() : unlimited;
    const auto rows = flowRows(sizes, limit, hSpacing_);
    setImplicitHeight(flowSize(rows, vSpacing_).height());

    double y = 0;
    for (const auto& row : rows) {
        double x = 0;
        for (const int index : row.items) {
            auto* item = items[index];
            const QSizeF size = sizes[std::size_t(index)];
            item->setPosition({x, y});
            item->setSize(size);
            x += size.width() + hSpacing_;
        }
        y += row.height + vSpacing_;
    }
}

}  // namespace quillmoor
