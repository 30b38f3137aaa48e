// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The one line said when "Reveal in Files" could show nothing, with a close button; the notice
// clears itself after a while.
Rectangle {
    id: bar

    readonly property bool shown: RevealNotice.text.length > 0

    objectName: "revealNotice"
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    radius: 9
    color: Colors.cleanToast.surface
    border.width: 1
    border.color: Colors.cardBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: RevealNotice.text

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8

        Icon {
            name: "exclamationmark.triangle"
            size: 14
            color: Colors.secondary
            Accessible.ignored: true
        }
        Text {
            textFormat: Text.PlainText
            objectName: "revealNoticeText"
            text: RevealNotice.text
            color: Colors.primary
            font.pixelSize: 12
        }
        CloseButton {
            objectName: "revealNoticeDismiss"
            help: "Dismiss"
            onClicked: RevealNotice.dismiss()
        }
    }
}
