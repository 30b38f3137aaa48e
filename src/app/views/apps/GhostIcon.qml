// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The letter tile that stands in for the icon of an app that no longer exists.
Item {
    id: tile

    property string letter: "?"

    implicitWidth: 28
    implicitHeight: 28
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: Qt.alpha(Colors.primary, 0.05)
        border.width: 1
        border.color: Qt.alpha(Colors.primary, 0.10)
    }
    Text {
        anchors.centerIn: parent
        text: tile.letter
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.bold: true
        color: Colors.secondary
    }
}
