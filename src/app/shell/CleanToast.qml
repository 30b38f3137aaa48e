// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The capsule shown after a clean: a cheering raccoon, what the clean did, Undo while the batch can
// be put back, and a dismiss button. Its timer lives in the shell's model.
Rectangle {
    id: toast

    required property ShellModel shell

    objectName: "cleanToast"
    implicitWidth: row.implicitWidth + 26
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: Colors.cleanToast.surface
    border.width: 1
    border.color: Colors.cardBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: shell.toastText

    HoverHandler {
        onHoveredChanged: toast.shell.toastHovering = hovered
    }

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 14
        spacing: 10

        // Stands in for the cheering mascot until the mascot views exist.
        Rectangle {
            objectName: "toastMascot"
            visible: !toast.shell.toastUndone
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Layout.topMargin: -10
            Layout.bottomMargin: -10
            Layout.leftMargin: -6
            radius: 8
            color: Colors.cardAccentWash
            border.color: Colors.cardAccentBorder
            Accessible.ignored: true
        }
        Text {
            visible: toast.shell.toastUndone
            text: "\u21B6"
            font.pixelSize: 17
            color: Colors.secondary
            Accessible.ignored: true
        }
        Text {
            objectName: "toastText"
            text: toast.shell.toastText
            color: Colors.primary
            font.pixelSize: 13
        }
        Text {
            visible: undo.visible
            text: "·"
            color: Colors.tertiary
            font.pixelSize: 13
            Accessible.ignored: true
        }
        Text {
            id: undo
            objectName: "toastUndo"
            visible: toast.shell.toastCanUndo && !toast.shell.toastUndone
            text: "Undo"
            color: Colors.accent
            font.pixelSize: 13
            font.underline: undoArea.containsMouse || activeFocus
            activeFocusOnTab: visible
            Accessible.role: Accessible.Link
            Accessible.name: "Undo"
            Accessible.description: "Put back what the clean moved to the Trash"
            Keys.onReturnPressed: toast.shell.undo()
            Keys.onSpacePressed: toast.shell.undo()
            MouseArea {
                id: undoArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: toast.shell.undo()
            }
            ToolTip.visible: undoArea.containsMouse
            ToolTip.text: Accessible.description
        }
        ToolButton {
            objectName: "toastDismiss"
            text: "\u2715"
            Layout.leftMargin: 2
            palette.buttonText: Colors.secondary
            Accessible.name: "Dismiss"
            onClicked: toast.shell.dismissToast()
        }
    }
}
