// SPDX-License-Identifier: GPL-3.0-or-later
#include "popup_accessible.h"

#include <QtQml/qqml.h>

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMetaType>
#include <QQuickItem>

namespace quillmoor {

namespace {

// Gives a pop-up's shown item its accessible name and description. Each setter stores its value,
// emits its signal and ends in apply(), which finds the item with shownItem, gets its attached
// object from accessibleOf and writes both texts there. Setting the pop-up also ties its
// contentItemChanged signal to apply(), so the order in which pop-up, texts and content arrive
// doesn't matter.
Q_LOGGING_CATEGORY(lcPopupAccessible, "quillmoor.popup.accessible")

// The `Accessible` attached object of `item`, made when it has none. Its type is Qt Quick's own
// (not in its public headers), found by the name QML registered it under.
QObject* accessibleOf(QQuickItem* item) {
    const QMetaObject* type = QMetaType::fromName("QQuickAccessibleAttached*").metaObject();
    if (!type) {
        qCWarning(lcPopupAccessible) << "Qt Quick's Accessible type is not registered";
        return nullptr;
    }
    return qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), true);
}

}  // namespace

PopupAccessible::PopupAccessible(QObject* parent) : QObject(parent) {}

QQuickItem* PopupAccessible::shownItem(QObject* popup) {
    // The property is read by name, so an object without a contentItem property just yields null
    // here.
    auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

void PopupAccessible::setPopup(QObject* popup) {
    if (popup_ == popup) return;
    // Otherwise a former pop-up that is still alive would go on triggering apply() for the new
    // one.
    disconnect(contentConnection_);
    popup_ = popup;
    if (popup) {
        const QMetaObject* meta = popup->metaObject();
        const int changed = meta->indexOfSignal("contentItemChanged()");
        // indexOfSignal gives -1 for an object without this signal; it is still accepted, but then
        // only the setters run apply().
        if (changed >= 0)
            contentConnection_ =
                connect(popup, meta->method(changed), this, metaObject()->method(metaObject()->indexOfSlot("apply()")));
    }
    emit popupChanged();
    apply();
}

void PopupAccessible::setName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    emit nameChanged();
    apply();
}

void PopupAccessible::setDescription(const QString& description) {
    if (description_ == description) return;
    description_ = description;
    emit descriptionChanged();
    apply();
}

void PopupAccessible::apply() {
    QQuickItem* item = shownItem(popup_);
    QObject* accessible = item ? accessibleOf(item) : nullptr;
    // Nothing is lost here: the texts stay in name_ and description_ until a later apply() finds
    // an item.
    if (!accessible) return;
    accessible->setProperty("name", name_);
    accessible->setProperty("description", description_);
}

}  // namespace quillmoor
