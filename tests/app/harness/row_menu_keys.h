// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keyboard's way to a list row's menu, checked the same for every list whose rows have one:
// the Menu key and Shift+F10 each open the cursor row's menu at that row (under its text), with
// its first entry that acts highlighted and `entries` (the texts of the entries it shows), heard as
// a menu named by the row's name, and Escape closes it again, the keyboard back on the list.
// QVERIFY-style: check QTest::currentTestFailed() after it.

#include <QAccessible>
#include <QQuickItem>
#include <QStringList>
#include <QTest>
#include <functional>
#include <utility>

#include "patient_waits.h"
#include "popup_heard.h"
#include "qml_harness.h"

namespace quillmoor::testing {

// The texts of the entries `menu` shows, and the index of its highlighted one.
inline std::pair<QStringList, int> shownEntries(QObject* menu) {
    QStringList shown;
    int highlighted = -1;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry || !entry->isVisible()) continue;
        if (i == menu->property("currentIndex").toInt()) highlighted = int(shown.size());
        shown << entry->property("text").toString();
    }
    return {shown, highlighted};
}

// `list` is given the keyboard; `row()` finds the cursor row's item as drawn, whose `menu` is the
// menu it made.
inline void checkRowMenuByKeys(QmlHarness& h, QQuickItem* list, const std::function<QQuickItem*()>& row,
                               const QStringList& entries) {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> presses[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                                 {Qt::Key_F10, Qt::ShiftModifier}};
    h.view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&h.view(), patientWaitMs));
    for (const auto& [key, modifiers] : presses) {
        const QString press = QKeySequence(int(key) | int(modifiers)).toString();
        list->forceActiveFocus();
        QTRY_VERIFY2(list->hasActiveFocus(), qPrintable(press));
        QTest::keyClick(&h.view(), key, modifiers);
        QQuickItem* at = nullptr;
        QObject* menu = nullptr;
        QTRY_VERIFY2(
            (at = row()) && (menu = at->property("menu").value<QObject*>()) && menu->property("opened").toBool(),
            qPrintable(press + " did not open the cursor row's menu"));
        // At the row (or its body), under its text.
        auto* under = menu->property("parent").value<QQuickItem*>();
        QVERIFY2(under && (under == at || at->isAncestorOf(under)), qPrintable(press));
        QCOMPARE(menu->property("y").toReal(), under->height());
        QVERIFY2(menu->property("x").toReal() > 0 && menu->property("x").toReal() < under->width() / 2,
                 qPrintable(press));
        const auto [shown, highlighted] = shownEntries(menu);
        QCOMPARE(shown, entries);
        QCOMPARE(highlighted, 0);
        const HeardPopup heard = heardPopup(menu);
        QCOMPARE(heard.role, QAccessible::PopupMenu);
        QCOMPARE(heard.name, at->property("name").toString());
        // A screen reader finds the entries as the menu's items.
        for (int i = 0; i < shown.size(); ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            QAccessibleInterface* face = entry ? QAccessible::queryAccessibleInterface(entry) : nullptr;
            QVERIFY(face);
            if (!entry->isVisible()) continue;
            QCOMPARE(face->role(), QAccessible::MenuItem);
            QVERIFY(shown.contains(face->text(QAccessible::Name)));
        }
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTRY_VERIFY2(!menu->property("visible").toBool(), qPrintable(press));
        QTRY_VERIFY2(list->hasActiveFocus(), qPrintable(press));
    }
}

}  // namespace quillmoor::testing
