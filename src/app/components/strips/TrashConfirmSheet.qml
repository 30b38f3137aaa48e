// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The confirmation before picked items move to the Trash: how many, that it can be undone for 7
// days, every item with its icon, name, location, size and warnings, the total, and Cancel (Esc)
// and Move to Trash (Return). The texts come from `confirm`; the sheet decides nothing and does
// not close itself: the caller presents it (in a modal popup) and acts on `cancelled` or `moved`.
FocusScope {
    id: sheet

    property TrashConfirm confirm
    // What a screen reader hears as the sheet opens: the title, then that it can be undone and
    // how much moves.
    readonly property string title: confirm ? confirm.title : ""
    readonly property string message: "You can undo for 7 days."
    readonly property string description: message + (confirm ? " Total " + confirm.totalText + "." : "")

    signal cancelled()
    signal moved()

    width: 420
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 40
    focus: true
    Keys.onEscapePressed: sheet.cancelled()
    Keys.onReturnPressed: sheet.moved()
    Keys.onEnterPressed: sheet.moved()
    // Each showing starts on the default button: the focus a click or an earlier sheet left on
    // Cancel is not shown, so Return must not land there.
    onVisibleChanged: if (visible) moveButton.focus = true

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: sheet.width - 40
        // Shorter than it would like in a short window: the list gives up the height, so the
        // total and the buttons stay whole below it.
        height: sheet.height - 40
        spacing: 0

        Text {
            objectName: "trashTitle"
            text: sheet.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.letterSpacing: -0.3
            color: Colors.primary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            text: sheet.message
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 13
            color: Colors.secondary
            Layout.topMargin: 4
        }

        Rectangle { color: Colors.cardBorder; implicitHeight: 1; Layout.fillWidth: true; Layout.topMargin: 14 }
        Flickable {
            id: list
            objectName: "trashList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(rowsColumn.implicitHeight, 260)
            Layout.maximumHeight: Layout.preferredHeight
            Layout.minimumHeight: Math.min(rowsColumn.implicitHeight, 40)
            Layout.fillHeight: true
            contentHeight: rowsColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar { persistent: true }
            // Room kept right of the rows for the scroll bar, and right of the total with them, so
            // every size ends on one edge.
            readonly property real barRoom: contentHeight > height ? 14 : 0

            Column {
                id: rowsColumn
                width: list.width
                Repeater {
                    model: sheet.confirm ? sheet.confirm.rows : null
                    delegate: Column {
                        id: entry
                        required property int index
                        required property string name
                        required property string location
                        required property string sizeText
                        required property string kind
                        required property bool isDirectory
                        required property bool hidden
                        required property bool repository
                        width: rowsColumn.width

                        Rectangle {
                            visible: entry.index > 0
                            width: parent.width
                            height: 1
                            color: Colors.cardBorder
                            opacity: 0.5
                        }
                        Item {
                            width: parent.width
                            implicitHeight: row.implicitHeight + 12
                            height: implicitHeight
                            Accessible.role: Accessible.ListItem
                            Accessible.name: entry.name + ", " + entry.location + ", " + entry.sizeText
                                             + (entry.repository ? ", This looks like a code repository" : "")
                                             + (entry.hidden ? ", Hidden folders are often used by apps and tools." : "")

                            RowLayout {
                                id: row
                                y: 6
                                width: parent.width - list.barRoom
                                spacing: 9

                                Item {
                                    Layout.preferredWidth: 22
                                    Layout.preferredHeight: 22
                                    Layout.alignment: Qt.AlignTop
                                    KindTile {
                                        visible: entry.kind !== ""
                                        kind: entry.kind
                                    }
                                    SymbolIcon {
                                        visible: entry.kind === ""
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        y: 3
                                        size: 13
                                        name: entry.isDirectory ? "folder.fill" : "doc.fill"
                                        color: Colors.trashRowSymbol
                                    }
                                }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    Text {
                                        objectName: "trashName" + entry.index
                                        text: Format.name(entry.name)
                                        textFormat: Text.PlainText
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                        color: Colors.primary
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        Layout.fillWidth: true
                                    }
                                    Text {
                                        objectName: "trashLocation" + entry.index
                                        text: Format.name(entry.location)
                                        textFormat: Text.PlainText
                                        font.pixelSize: 12
                                        color: Colors.secondary
                                        elide: Text.ElideLeft
                                        maximumLineCount: 1
                                        Layout.fillWidth: true
                                    }
                                    Repeater {
                                        model: (entry.repository ? ["This looks like a code repository"] : [])
                                               .concat(entry.hidden ? ["Hidden folders are often used by apps and tools."] : [])
                                        delegate: RowLayout {
                                            required property string modelData
                                            spacing: 4
                                            Layout.topMargin: 2
                                            Layout.fillWidth: true
                                            SymbolIcon {
                                                name: "exclamationmark.triangle.fill"
                                                size: 11
                                                color: Colors.trashWarningInk
                                            }
                                            Text {
                                                text: modelData
                                                textFormat: Text.PlainText
                                                font.pixelSize: 12
                                                color: Colors.trashWarningInk
                                                wrapMode: Text.Wrap
                                                Layout.fillWidth: true
                                            }
                                        }
                                    }
                                }
                                Text {
                                    objectName: "trashSize" + entry.index
                                    textFormat: Text.PlainText
                                    text: entry.sizeText
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: Colors.primary
                                    Layout.alignment: Qt.AlignTop
                                    Layout.leftMargin: 8
                                    Layout.minimumWidth: Math.ceil(implicitWidth)  // a size is never cut
                                }
                            }
                        }
                    }
                }
            }
        }
        Rectangle { color: Colors.cardBorder; implicitHeight: 1; Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.rightMargin: list.barRoom
            Text { text: "Total"; font.pixelSize: 13; font.weight: Font.DemiBold; color: Colors.primary }
            Item { Layout.fillWidth: true }
            Text {
                textFormat: Text.PlainText
                objectName: "trashTotal"
                text: sheet.confirm ? sheet.confirm.totalText : ""
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.primary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 18
            spacing: 8
            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "trashCancel"
                text: "Cancel"
                Accessible.name: text
                // Return presses the button drawn as the default unless Tab has visibly moved
                // the focus here.
                pressesOnReturn: visualFocus
                onClicked: sheet.cancelled()
            }
            ProminentButton {
                id: moveButton
                objectName: "trashMove"
                text: "Move to Trash"
                focus: true
                Accessible.name: text
                Accessible.defaultButton: true
                onClicked: sheet.moved()
            }
        }
    }
}
