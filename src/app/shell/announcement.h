// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads an item's accessible name out to assistive technologies each time `key` turns to a new
// value that is not empty: it raises an alert on the item, on the next turn of the event loop,
// once the bindings of that change have settled, and says its name changed unless Qt Quick has
// just said so itself (the name is not the one read out last). So the text reaches a screen
// reader once per key: bind the name to "" while the item is out of sight, and `key` too.
//
// Qt 6.4 has no announcement event of its own (that came with 6.8). Its AT-SPI bridge passes the
// name change on as "accessible-name" with the text and drops the alert, which other platforms
// turn into a spoken alert.
//
// QML: `Announcement { item: capsule; key: capsule.onScreen ? shell.toastKey : "" }`.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class QAccessibleEvent;

namespace quillmoor {

class Announcement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)

public:
    explicit Announcement(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    QString key() const { return key_; }
    void setKey(const QString& key);

    // Where the events go: Qt's accessibility layer, which passes them on only while an assistive
    // technology listens. A test, whose offscreen platform has no such layer to switch on, hears
    // them itself (nullptr: Qt's again).
    using Listener = void (*)(QAccessibleEvent* event);
    static void setListener(Listener listener);

signals:
    void itemChanged();
    void keyChanged();

private:
    void post();

    QPointer<QQuickItem> item_;
    QString key_;
    // The name last read out; forgotten when the key empties, as the item goes out of sight.
    QString said_;
    bool pending_ = false;
};

}  // namespace quillmoor
