// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// What a screen shows until it has something to show: a small spinner over a line that says what
// it waits for ("Sizing your apps…"), put in the middle of the space the screen will fill. It
// spins only while it shows.
Column {
    id: waiting

    property string text

    spacing: 10

    BusyIndicator {
        running: waiting.visible
        width: 20
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        text: waiting.text
        textFormat: Text.PlainText
        color: Colors.secondary
        font.pixelSize: 13
    }
}
