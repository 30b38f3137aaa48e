// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader hears as a pop-up opens: the pop-up itself (the item Qt Quick shows it in,
// a "dialog", or a "menu" for a Menu, and nameless) gets the pop-up's title as its name and its
// message as its description, so both are read before its content. Put one in every
// pop-up: `PopupAccessible { popup: sheet; name: sheet.title; description: sheet.message }`.
// Qt Quick takes `Accessible` only on items, and a Popup is not one.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quillmoor {

class PopupAccessible : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The Popup (QtQuick.Templates) to name.
    Q_PROPERTY(QObject* popup READ popup WRITE setPopup NOTIFY popupChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)

public:
    explicit PopupAccessible(QObject* parent = nullptr);

    QObject* popup() const { return popup_; }
    void setPopup(QObject* popup);
    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QString& description() const { return description_; }
    void setDescription(const QString& description);

    // The item a Popup shows itself in (what assistive technology sees of it), or null before it
    // has content.
    static QQuickItem* shownItem(QObject* popup);

signals:
    void popupChanged();
    void nameChanged();
    void descriptionChanged();

private slots:
    void apply();

private:
    QPointer<QObject> popup_;
    QMetaObject::Connection contentConnection_;
    QString name_;
    QString description_;
};

}  // namespace quillmoor
