// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps `item` last among the items beside it. A screen reader reads a parent's items in the order
// they were made, not where they are drawn: a list's footer is made before the rows it is drawn
// below, so it would be read first. Kept last, it is read after them, as it is seen.
//
// QML: `ReadLast { item: list.footerItem }`.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quillmoor {

class ReadLast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)

public:
    explicit ReadLast(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);

signals:
    void itemChanged();

private:
    void follow();
    void keepLast();

    QPointer<QQuickItem> item_;
    QPointer<QQuickItem> parent_;
    QMetaObject::Connection itemParent_;
    QMetaObject::Connection siblings_;
};

}  // namespace quillmoor
