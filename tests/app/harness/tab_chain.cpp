// SPDX-License-Identifier: GPL-3.0-or-later
#include "tab_chain.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "patient_waits.h"

namespace quillmoor::testing {

namespace {

bool isControl(const QQuickItem* item) {
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")) return true;
    // The app's own controls that are no Qt control underneath; a type made in QML is named
    // "<Type>_QMLTYPE_<n>".
    const QByteArray type = item->metaObject()->className();
    for (const char* name : {"SegmentedControl", "ToggleSwitch", "Stepper", "LinkButton", "TriStateCheckbox"})
        if (type == name || type.startsWith(QByteArray(name) + "_QML")) return true;
    return false;
}

// Drawn where the user can see it: visible, not faded out, inside the window and inside every
// clipping item above it (a scrolled list's rows out of view are not).
bool shown(QQuickItem* item, const QQuickWindow& window) {
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
    QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                     .intersected(QRectF(QPointF(0, 0), QSizeF(window.size())));
    for (QQuickItem* up = item; up && !box.isEmpty(); up = up->parentItem()) {
        if (up->opacity() <= 0) return false;
        if (up != item && up->clip())
            box = box.intersected(up->mapRectToScene(QRectF(0, 0, up->width(), up->height())));
    }
    return !box.isEmpty();
}

// A list that takes the focus as one stop and moves through its rows by keys.
bool isKeyedList(const QQuickItem* item) {
    return item->inherits("QQuickItemView") && item->activeFocusOnTab();
}

QString describe(const QQuickItem* item) {
    if (!item->objectName().isEmpty()) return item->objectName();
    QString text;
    for (const char* name : {"text", "help", "accessibleName"}) {
        text = item->property(name).toString();
        if (!text.isEmpty()) break;
    }
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(item->metaObject()->className()), text);
}

}  // namespace

QList<QQuickItem*> walkTab(QQuickWindow& window, int presses, QStringList* nameless) {
    window.requestActivate();
    if (!QTest::qWaitForWindowActive(&window, patientWaitMs)) return {};
    QList<QQuickItem*> met;
    if (auto* first = window.activeFocusItem()) met << first;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* now = window.activeFocusItem();
        if (!now || met.contains(now)) break;
        met << now;
        // Named as it holds the keyboard: some controls show (and are read) only while they do.
        if (nameless) *nameless << unnamed({now});
    }
    return met;
}

QStringList controlsMissed(QQuickWindow& window, const QList<QQuickItem*>& met) {
    QStringList missed;
    QList<QQuickItem*> queue{window.contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (!item->isVisible()) continue;
        if (isControl(item) && item->isEnabled() && shown(item, window)) {
            const bool reached = std::any_of(met.begin(), met.end(), [item](QQuickItem* focus) {
                return focus == item || item->isAncestorOf(focus);
            });
            if (!reached) missed << describe(item);
            continue;
        }
        if (isKeyedList(item)) continue;
        queue.append(item->childItems());
    }
    return missed;
}

QStringList missedByTab(QQuickWindow& window) {
    QStringList nameless;
    const QList<QQuickItem*> met = walkTab(window, 200, &nameless);
    if (met.size() < 2) return {QStringLiteral("(Tab moved the focus nowhere)")};
    return controlsMissed(window, met) + nameless;
}

QStringList unnamed(const QList<QQuickItem*>& met) {
    QStringList nameless;
    for (QQuickItem* item : met) {
        const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty()) nameless << "unnamed: " + describe(item);
    }
    return nameless;
}

}  // namespace quillmoor::testing
