// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One file or folder of an opened finding: tick box (or a lock), name and shortened path, tag,
// size.
Rectangle {
    id: row

    property string itemKey
    property string title
    property string path
    property string tag
    property string sizeText
    property bool selectable
    property bool selected
    property bool current

    signal toggle()

    implicitHeight: 40
    radius: 8
    color: hover.containsMouse || current ? Colors.cardAccentWash : Colors.clear
    Accessible.role: Accessible.ListItem
    Accessible.name: title

    MouseArea { id: hover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 52
        anchors.rightMargin: 14
        spacing: 10

        TriStateCheckbox {
            objectName: "check-" + row.itemKey
            visible: row.selectable
            size: 14
            checkState: row.selected ? "on" : "off"
            accessibleName: row.title
            onToggled: row.toggle()
        }
        Text {
            visible: !row.selectable
            text: "\uD83D\uDD12"
            font.pixelSize: 10
            color: Colors.secondary
            Layout.preferredWidth: 14
            Accessible.name: "Quillmoor won't remove this"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text { text: row.title; font.pixelSize: 13; color: Colors.primary; elide: Text.ElideRight; Layout.fillWidth: true }
            Text {
                text: row.path
                font.pixelSize: 11
                font.family: "monospace"
                color: Colors.secondary
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
        Text {
            visible: row.tag !== ""
            text: row.tag
            font.pixelSize: 11
            font.weight: row.tag.startsWith("Active") || !row.selectable ? Font.DemiBold : Font.Normal
            color: row.tag.startsWith("Active") ? Colors.activeTagInk : Colors.secondary
        }
        Text {
            text: row.sizeText
            font.pixelSize: 12
            color: Colors.secondary
        }
    }
}
