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
    // Whether the capsule is on screen: each time it comes with a clean the raccoon cheers afresh.
    property bool onScreen: true

    objectName: "cleanToast"
    implicitWidth: row.implicitWidth + 26
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: Colors.cleanToast.surface
    border.width: 1
    border.color: Colors.cardBorder
    // Out of sight it is nothing to a screen reader: no text whose changes it would hear, and no
    // alert coming up. It then says its text as it shows, once.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: visible && onScreen ? shell.toastText : ""
    Accessible.ignored: !(visible && onScreen)

    // Read out each time the capsule comes on screen with a clean (on this section or, shown
    // hidden first, on the next), and again with the undo's result.
    Announcement {
        objectName: "toastAnnouncement"
        item: toast
        key: toast.visible && toast.onScreen ? toast.shell.toastKey : ""
    }

    HoverHandler {
        onHoveredChanged: toast.shell.toastHovering = hovered
    }

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 14
        spacing: 10

        CheerMascot {
            objectName: "toastMascot"
            visible: !toast.shell.toastUndone
            batch: toast.onScreen ? toast.shell.toastKey : ""
            size: 34
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Layout.topMargin: -10
            Layout.bottomMargin: -10
            Layout.leftMargin: -6
        }
        Icon {
            visible: toast.shell.toastUndone
            name: "arrow.uturn.backward"
            size: 16
            color: Colors.secondary
            Accessible.ignored: true
        }
        Text {
            textFormat: Text.PlainText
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
        PlainButton {
            id: undo
            objectName: "toastUndo"
            visible: toast.shell.toastCanUndo && !toast.shell.toastUndone
            link: true
            text: "Undo"
            help: "Put back what the clean moved to the Trash"
            onClicked: toast.shell.undo()
        }
        // Undone, the link goes: the keyboard it had goes on to the dismiss button.
        KeyboardHandOn { from: undo; to: dismiss }
        CloseButton {
            id: dismiss
            objectName: "toastDismiss"
            help: "Dismiss"
            Layout.leftMargin: 2
            onClicked: toast.shell.dismissToast()
        }
    }
}
