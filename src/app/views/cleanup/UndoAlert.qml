// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The alert after an undo that could not put everything back: one line per item left in the
// Trash. Open while `message` is not empty; OK (or Esc) dismisses it.
Dialog {
    id: alert

    property string message
    readonly property string heading: "Some items couldn't be put back"

    signal dismissed()

    objectName: "undoAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 80, 440) : 440
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onMessageChanged: message !== "" ? open() : close()
    onClosed: if (message !== "") dismissed()
    Component.onCompleted: if (message !== "") open()

    background: Rectangle {
        radius: 12
        color: Colors.windowBackground
        border.color: Colors.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.heading
        Text {
            text: alert.heading
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Colors.primary
        }
        Text {
            objectName: "undoAlertMessage"
            Layout.fillWidth: true
            text: alert.message
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 12
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Colors.secondary
        }
        Button {
            objectName: "undoAlertOK"
            Layout.alignment: Qt.AlignRight
            text: "OK"
            highlighted: true
            focus: true
            Accessible.name: text
            onClicked: alert.dismissed()
            Keys.onReturnPressed: alert.dismissed()
        }
    }
}
