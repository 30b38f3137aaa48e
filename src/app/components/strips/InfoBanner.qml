// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A quiet information banner around its content: blue ink (for text that sets no colour of its
// own), 12 px padding at the sides and `vertical` above and below, on a faint accent panel with a
// thin accent border and corners of 9. As wide as its padded content unless the caller widens it.
Pane {
    id: banner

    property real vertical: 8

    leftPadding: 12
    rightPadding: 12
    topPadding: vertical
    bottomPadding: vertical
    palette.windowText: Colors.infoInk
    palette.text: Colors.infoInk

    background: Rectangle {
        radius: 9
        color: Colors.infoPanel
        border.width: 1
        border.color: Colors.infoBorder
    }
}
