// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T

// Put in every pop-up that takes the keyboard: closed, it hands the keyboard back to its `opener`,
// else to the control that had it when it opened, or to `keyboardAfter` (the screen's list) when
// that control can no longer take it, so Tab never starts over from the window. A pop-up it opened
// as it closed (a menu's entry opening a sheet) keeps the keyboard.
QtObject {
    id: back

    required property T.Popup popup
    property Item keyboardAfter: null
    // The control a pop-up that a shortcut opens from anywhere stands for (the button it hangs
    // from): closed, the keyboard lands there, on a control that says so, not back wherever the
    // shortcut was typed. Taken through the shortcut, it shows its focus ring.
    property Item opener: null
    // The control that had the keyboard when the pop-up opened, and how it got it: reached by Tab,
    // it shows its focus ring again.
    property Item keyboardBefore: null
    property int keyboardBeforeReason: Qt.OtherFocusReason
    // Set while the control the keyboard went back to holds it: when what the pop-up did disables
    // or hides that control a moment later (a Move button with nothing left to move), its focus
    // would fall to the window, so it goes on to `keyboardAfter`.
    property Item keyboardBack: null
    readonly property bool keyboardBackHeld: !!keyboardBack && keyboardBack.activeFocus
    readonly property bool keyboardBackTakes: !keyboardBack || takesKeyboard(keyboardBack)
    // Where the window's pop-ups are shown, seen as this one opens.
    property Item overlay: null

    function takesKeyboard(item) { return !!item && item.visible && item.enabled }
    function focusedItem() { return popup.parent ? popup.parent.Window.activeFocusItem : null }
    function inAnotherPopup(item) {
        for (let at = item; at && overlay; at = at.parent)
            if (at.parent === overlay) return true
        return false
    }

    property Connections popupWatch: Connections {
        target: back.popup
        function onAboutToShow() {
            back.keyboardBack = null
            back.overlay = back.popup.contentItem ? back.popup.contentItem.parent.parent : null
            const before = back.focusedItem()
            back.keyboardBefore = before
            back.keyboardBeforeReason = before && before.focusReason !== undefined
                                        ? before.focusReason : Qt.OtherFocusReason
        }
        // The pop-up has just given the keyboard to the window's content item, or to another
        // pop-up still open. What closing it set off settles first (its opener enabled again).
        function onClosed() {
            const before = back.keyboardBefore
            back.keyboardBefore = null
            Qt.callLater(back.giveBack, before, back.focusedItem())
        }
    }
    // Unless the keyboard went on meanwhile, or to another pop-up.
    function giveBack(before, left) {
        const now = focusedItem()
        if (now !== left || inAnotherPopup(now)) return
        const to = takesKeyboard(opener) ? opener : before
        if (takesKeyboard(to)) {
            to.forceActiveFocus(to === before ? keyboardBeforeReason : Qt.ShortcutFocusReason)
            keyboardBack = to.activeFocus ? to : null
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
