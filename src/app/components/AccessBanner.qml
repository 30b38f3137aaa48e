// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// One line saying that some folders are hidden because the app lacks access. The desktop has no
// settings page that grants it, so there is no button to open one.
Rectangle {
    id: banner

    implicitHeight: row.implicitHeight + 18
    radius: 12
    color: Colors.cardFill
    border.color: Colors.cardBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 10
        spacing: 10
        // A shield with a lock, drawn: a rounded plate with a keyhole.
        Rectangle {
            implicitWidth: 15
            implicitHeight: 17
            radius: 4
            color: Colors.archiveInk
            Rectangle { anchors.centerIn: parent; width: 5; height: 5; radius: 2.5; color: Colors.windowBackground }
        }
        Text {
            id: message
            objectName: "accessBannerText"
            Layout.fillWidth: true
            text: "Some folders are hidden from Quillmoor — grant access to see them."
            font.pixelSize: 13
            color: Colors.primary
            elide: Text.ElideRight
        }
    }
}
