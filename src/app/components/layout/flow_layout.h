// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `FlowLayout` in QML: places its visible children left to right at their implicit sizes and
// starts a new row when the next one does not fit the layout's width (flow_rows.h). Rows are
// left-aligned and items top-aligned; nothing is stretched. Its implicit width is one row of all
// items; its implicit height is that of the rows at its current width.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

namespace quillmoor {

class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal hSpacing READ hSpacing WRITE setHSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal vSpacing READ vSpacing WRITE setVSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    qreal hSpacing() const { return hSpacing_; }
    qreal vSpacing() const { return vSpacing_; }
    void setHSpacing(qreal value);
    void setVSpacing(qreal value);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    QList<QQuickItem*> placedItems() const;

    qreal hSpacing_ = 0;
    qreal vSpacing_ = 0;
};

}  // namespace quillmoor
