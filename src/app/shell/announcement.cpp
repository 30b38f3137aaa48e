// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcement.h"

#include <QAccessible>
#include <QMetaObject>

namespace quillmoor {

namespace {

Announcement::Listener listener = nullptr;

void tell(QAccessibleEvent& event) {
    if (listener) {
        listener(&event);
    } else {
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace

void Announcement::setListener(Listener newListener) {
    listener = newListener;
}

Announcement::Announcement(QObject* parent) : QObject(parent) {}

void Announcement::setItem(QQuickItem* item) {
    if (item == item_) return;
    item_ = item;
    emit itemChanged();
}

void Announcement::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    emit keyChanged();
    if (key_.isEmpty()) said_.clear();
    if (key_.isEmpty() || pending_) return;
    // The item's name is bound to the same change; read it once every binding has run.
    pending_ = true;
    QMetaObject::invokeMethod(this, &Announcement::post, Qt::QueuedConnection);
}

void Announcement::post() {
    pending_ = false;
    if (!item_ || key_.isEmpty()) return;
    QAccessibleEvent alert(item_, QAccessible::Alert);
    tell(alert);
    // A name that changed since the last reading was told by Qt Quick as it changed.
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item_);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    if (name != said_) {
        said_ = name;
        return;
    }
    QAccessibleEvent again(item_, QAccessible::NameChanged);
    tell(again);
}

}  // namespace quillmoor
