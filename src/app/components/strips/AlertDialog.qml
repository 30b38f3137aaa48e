// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// A modal alert over the window: a title, a message and its buttons. `acceptText` is the default
// button (drawn as destructive when `destructive`); with a `rejectText` there is a Cancel-like
// button too. Either button, Escape and closing all close it; only the first reports `confirmed`.
SheetPopup {
    id: alert

    property string title
    property string message
    property string acceptText: "OK"
    property string rejectText: ""
    property bool destructive: false

    signal confirmed()

    width: 340
    padding: 20
    // Each opening starts on the default button, whatever a click left focused before.
    onOpened: accept.focus = true

    // Parts are named after the alert: "<objectName>Title", "…Message", "…Accept", "…Reject".
    contentItem: ColumnLayout {
        spacing: 10
        // Return not taken by a button with the focus shown is the default button's.
        Keys.onReturnPressed: accept.clicked()
        Keys.onEnterPressed: accept.clicked()
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title
        Text {
            textFormat: Text.PlainText
            objectName: alert.objectName + "Title"
            Layout.fillWidth: true
            text: alert.title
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
                pressesOnReturn: visualFocus
                onClicked: alert.close()
            }
            ProminentButton {
                id: accept
                objectName: alert.objectName + "Accept"
                text: alert.acceptText
                destructive: alert.destructive
                focus: true
                onClicked: { alert.close(); alert.confirmed() }
            }
        }
    }
}
