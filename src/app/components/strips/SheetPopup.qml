// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A modal sheet over the main window: centred, on the popover card's look, with the keyboard
// inside it while it shows. Tab cycles through its controls only, Return reaches the content's
// default action, Escape closes it (act on `closed`). Every confirmation sheet is one of these.
// Closed, it hands the keyboard back to the control that had it, or to `keyboardAfter` (the
// screen's list) when that control can no longer take it (KeyboardReturn).
Popup {
    id: sheet

    property alias keyboardAfter: keyboard.keyboardAfter
    // Named for a screen reader by its title, described by its message (the amount, and what
    // cannot be undone): both are read as it opens, before its content.
    property string title
    property string message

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

    KeyboardReturn { id: keyboard; popup: sheet }
    PopupAccessible { popup: sheet; name: sheet.title; description: sheet.message }
}
