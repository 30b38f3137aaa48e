// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Quillmoor

// One line saying that some folders are hidden for want of Full Disk Access, on a panel with
// corners of 12. The findings screen shows it while access is off or the banner is forced. This
// desktop has no settings pane that grants the access, so there is no button to open one.
Pane {
    id: banner

    leftPadding: 14
    rightPadding: 10
    topPadding: 9
    bottomPadding: 9
    font.pixelSize: 13
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    background: Rectangle {
        radius: 12
        color: Colors.cardFill
        border.width: 1
        border.color: Colors.cardBorder
    }

    contentItem: RowLayout {
        spacing: 10
        Icon {
            name: "lock.shield.fill"
            color: Colors.warningOrange
            size: 15
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            Accessible.ignored: true
        }
        Text {
            id: message
            objectName: "accessBannerText"
            Layout.fillWidth: true
            Layout.minimumWidth: 8
            text: "Some folders are hidden from Quillmoor \u2014 grant access to see them."
            color: Colors.primary
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
