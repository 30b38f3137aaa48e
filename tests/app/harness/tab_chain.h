// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keyboard's Tab chain of a window, for screen tests: every enabled control a screen shows
// must be reached by Tab, and every stop must have a name a screen reader can say.
//
//     QVERIFY2(missedByTab(h.view()).isEmpty(), qPrintable(missedByTab(h.view()).join(", ")));

#include <QList>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace quillmoor::testing {

// Presses Tab from wherever the focus is until it comes back to an item it held before (at most
// `presses` times); every item that held the active focus, in order, the first one included.
// `nameless`, when given, gets those of them (after the first) `unnamed` finds as they hold it.
QList<QQuickItem*> walkTab(QQuickWindow& window, int presses = 200, QStringList* nameless = nullptr);

// The enabled controls shown in `window` (buttons, segmented controls, switches, steppers, links,
// fields, tick boxes) that no item of `met` is or holds, each named by its objectName or its
// type and text. The rows of a list that is one Tab stop itself are left out: its keys reach them.
QStringList controlsMissed(QQuickWindow& window, const QList<QQuickItem*>& met);

// The items of `met` a screen reader would name as nothing: no accessible name, or an empty one.
QStringList unnamed(const QList<QQuickItem*>& met);

// Both, and the names: the shown controls one round of Tab misses, and what it reaches unnamed.
QStringList missedByTab(QQuickWindow& window);

}  // namespace quillmoor::testing
