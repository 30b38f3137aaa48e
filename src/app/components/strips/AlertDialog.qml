// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// A modal alert over the window: a title, a message and its buttons. `acceptText` is the default
// button; with a `rejectText` there is a Cancel-like button too. Either button, Escape and closing
// all close it; only the first reports `confirmed`. A `destructive` alert confirms what cannot be
// undone: its accept button is drawn in red, and it opens on Cancel, the default, so Return or
// Space never does it by accident; Tab reaches it.
SheetPopup {
    id: alert

    property string acceptText: "OK"
    property string rejectText: ""
    property bool destructive: false
    readonly property bool cancelsByDefault: destructive && rejectText !== ""
    readonly property Item defaultButton: cancelsByDefault ? reject : accept

    signal confirmed()

    width: 340
    padding: 20
    // Each opening starts on the default button, whatever a click left focused before; Cancel with
    // its ring, as nothing else shows that Return takes it.
    onOpened: cancelsByDefault ? reject.forceActiveFocus(Qt.TabFocusReason) : accept.forceActiveFocus()

    // Parts are named after the alert: "<objectName>Title", "…Message", "…Accept", "…Reject".
    contentItem: ColumnLayout {
        spacing: 10
        // Return not taken by a button with the focus shown is the default button's.
        Keys.onReturnPressed: alert.defaultButton.clicked()
        Keys.onEnterPressed: alert.defaultButton.clicked()
        Text {
            textFormat: Text.PlainText
            objectName: alert.objectName + "Title"
            Layout.fillWidth: true
            text: alert.title
            Accessible.role: Accessible.Heading
            Accessible.name: text
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Colors.primary
        }
        Text {
            textFormat: Text.PlainText
            objectName: alert.objectName + "Message"
            Layout.fillWidth: true
            visible: text !== ""
            text: alert.message
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Colors.secondary
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            BorderedButton {
                id: reject
                objectName: alert.objectName + "Reject"
                visible: alert.rejectText !== ""
                text: alert.rejectText
                pressesOnReturn: alert.cancelsByDefault || visualFocus
                Accessible.defaultButton: alert.cancelsByDefault
                onClicked: alert.close()
            }
            ProminentButton {
                id: accept
                objectName: alert.objectName + "Accept"
                text: alert.acceptText
                destructive: alert.destructive
                focus: !alert.cancelsByDefault
                pressesOnReturn: !alert.cancelsByDefault || visualFocus
                Accessible.defaultButton: !alert.cancelsByDefault
                onClicked: { alert.close(); alert.confirmed() }
            }
        }
    }
}
