// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// Hands the keyboard on to `to` when `from` had it and goes, hidden or disabled by what it did (an
// Undo link gone once the batch is back, or disabled while the undo runs). Hidden, a control keeps
// the keyboard unseen; disabled, it loses it to the window: either way a screen reader is left on
// nothing it can name and Tab starts over. Moved on by the user first, it leaves the keyboard be.
//     KeyboardHandOn { from: undoLink; to: dismissButton }
QtObject {
    id: handOn

    required property Item from
    required property Item to

    readonly property bool fromTakes: from.visible && from.enabled
    readonly property bool fromHas: from.activeFocus
    // `from` holds the keyboard, or held it as it went.
    property bool had: false

    onFromHasChanged: {
        if (fromHas) had = true
        else Qt.callLater(forget)
    }
    function forget() { if (fromTakes) had = false }
    onFromTakesChanged: if (!fromTakes && had) Qt.callLater(pass)
    function pass() {
        if (!had || fromTakes) return
        had = false
        const holder = from.Window.activeFocusItem
        if (holder && holder !== from && holder.activeFocusOnTab && holder.visible && holder.enabled) return
        if (to.visible && to.enabled) to.forceActiveFocus(Qt.TabFocusReason)
    }
}
