// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A modal sheet over the main window: centred, on the popover card's look, with the keyboard
// inside it while it shows. Tab cycles through its controls only, Return reaches the content's
// default action, Escape closes it (act on `closed`). Every confirmation sheet is one of these.
// Closed, it hands the keyboard back to the control that had it, or to `keyboardAfter` (the
// screen's list) when that control can no longer take it, so Tab never starts over from the window.
Popup {
    id: sheet

    property Item keyboardAfter: null
    // The control that had the keyboard when the sheet opened, and how it got it: reached by Tab,
    // it shows its focus ring again.
    property Item keyboardBefore: null
    property int keyboardBeforeReason: Qt.OtherFocusReason
    // Set while the control the keyboard went back to holds it: when what the sheet did disables
    // or hides that control a moment later (a Move button with nothing left to move), its focus
    // would fall to the window, so it goes on to `keyboardAfter`.
    property Item keyboardBack: null
    readonly property bool keyboardBackHeld: !!keyboardBack && keyboardBack.activeFocus
    readonly property bool keyboardBackTakes: !keyboardBack || takesKeyboard(keyboardBack)

    function takesKeyboard(item) { return !!item && item.visible && item.enabled }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    // Never past the window's edges: a sheet taller than the window is made shorter.
    margins: 12
    closePolicy: Popup.CloseOnEscape
    HiddenWhileClosed { popup: sheet }

    background: Rectangle {
        radius: 12
        color: Colors.popoverCardFill
        border.color: Colors.popoverCardBorder
    }

    onAboutToShow: {
        keyboardBack = null
        keyboardBefore = parent ? parent.Window.activeFocusItem : null
        keyboardBeforeReason = keyboardBefore && keyboardBefore.focusReason !== undefined
                               ? keyboardBefore.focusReason : Qt.OtherFocusReason
    }
    // The popup has just given the keyboard to the window's content item.
    onClosed: {
        const before = keyboardBefore
        keyboardBefore = null
        if (takesKeyboard(before)) {
            before.forceActiveFocus(keyboardBeforeReason)
            keyboardBack = before.activeFocus ? before : null
        } else if (takesKeyboard(keyboardAfter)) {
            keyboardAfter.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
    // Moved on by the user: leave it.
    onKeyboardBackHeldChanged: if (!keyboardBackHeld) Qt.callLater(forgetKeyboardBack)
    function forgetKeyboardBack() {
        if (keyboardBack && !keyboardBack.activeFocus && takesKeyboard(keyboardBack)) keyboardBack = null
    }
    // Disabled, the control has lost the keyboard to the window; hidden, it would keep it unseen.
    // Once the focus has settled, the list.
    onKeyboardBackTakesChanged: if (!keyboardBackTakes) Qt.callLater(passKeyboardOn)
    function passKeyboardOn() {
        if (!keyboardBack || takesKeyboard(keyboardBack)) return
        keyboardBack = null
        if (takesKeyboard(keyboardAfter)) keyboardAfter.forceActiveFocus(Qt.PopupFocusReason)
    }
}
