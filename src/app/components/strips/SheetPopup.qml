// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A modal sheet over the main window: centred, on the popover card's look, with the keyboard
// inside it while it shows. Tab cycles through its controls only, Return reaches the content's
// default action, Escape closes it (act on `closed`). Every confirmation sheet is one of these.
Popup {
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    // Never past the window's edges: a sheet taller than the window is made shorter.
    margins: 12
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: 12
        color: Colors.popoverCardFill
        border.color: Colors.popoverCardBorder
    }
}
