// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader hears of a pop-up as it opens and of the control that then has the
// keyboard, read from the accessibility tree the way assistive technology reads it.

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <memory>

namespace quillmoor::testing {

struct HeardPopup {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString firstText;  // the first text read inside it: its title
    bool operator==(const HeardPopup&) const = default;
};

// A pop-up as it is to be heard: a dialog named by its title, described by its message, and its
// title read first inside it.
inline HeardPopup dialogHeard(const QString& title, const QString& message) {
    return {QAccessible::Dialog, title, message, title};
}

// The first text (or heading) of `face`'s shown descendants, in the tree's order.
inline QString firstTextUnder(QAccessibleInterface* face) {
    for (int i = 0; face && i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (!child || child->state().invisible) continue;
        if (child->role() == QAccessible::StaticText || child->role() == QAccessible::Heading)
            return child->text(QAccessible::Name);
        const QString inside = firstTextUnder(child);
        if (!inside.isEmpty()) return inside;
    }
    return {};
}

// `popup` is a Popup of QtQuick.Templates; what is heard is the item it is shown in.
inline HeardPopup heardPopup(QObject* popup) {
    auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    QAccessibleInterface* face =
        content && content->parentItem() ? QAccessible::queryAccessibleInterface(content->parentItem()) : nullptr;
    if (!face) return {};
    return {face->role(), face->text(QAccessible::Name), face->text(QAccessible::Description), firstTextUnder(face)};
}

struct HeardFocus {
    QString name;
    bool isDefault = false;
    bool operator==(const HeardFocus&) const = default;
};

// The control with the keyboard in `window`: its accessible name, and whether it is the default
// button (the one Return presses).
inline HeardFocus heardFocus(QQuickWindow& window) {
    QQuickItem* item = window.activeFocusItem();
    QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!face) return {};
    return {face->text(QAccessible::Name), bool(face->state().defaultButton)};
}

}  // namespace quillmoor::testing

inline char* toString(const quillmoor::testing::HeardPopup& heard) {
    const std::unique_ptr<char[]> role(QTest::toString(heard.role));
    return QTest::toString(QStringLiteral("%1 \"%2\" (%3), first \"%4\"")
                               .arg(QString::fromLatin1(role.get()), heard.name, heard.description, heard.firstText));
}

inline char* toString(const quillmoor::testing::HeardFocus& heard) {
    return QTest::toString(heard.name + (heard.isDefault ? QStringLiteral(" (default)") : QString()));
}
