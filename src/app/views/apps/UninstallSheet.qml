// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The confirmation before an app is uninstalled: what would move to the Trash, one row for the
// app and one per kind of data, each ticked or not; Cancel (Escape) and Move. Return never
// confirms and the focus starts on Cancel: moving an app is never one key away. Unmeasured rows,
// and rows the uninstall's gate would refuse (their reason among their notes), never toggle. A
// sheet with nothing to tick (an app removed elsewhere that keeps no data here) only says what to
// do, with one button that closes it. The sheet decides nothing: `sheet` holds
// the plan, the caller closes it.
FocusScope {
    id: root

    property UninstallSheetModel sheet

    signal cancelled()
    signal moved()

    width: 460
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 44
    Keys.onEscapePressed: root.cancelled()
    QuietTeardown { id: quietRows }
    // Swallowed, so no button under the focus takes it either.
    Keys.onReturnPressed: (event) => event.accepted = true
    Keys.onEnterPressed: (event) => event.accepted = true

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: root.width - 44
        spacing: 0

        RowLayout {
            spacing: 9
            Layout.fillWidth: true
            AppIcon {
                path: root.sheet ? root.sheet.appPath : ""
                size: 30
            }
            Text {
                objectName: "uninstallTitle"
                Layout.fillWidth: true
                text: root.sheet ? root.sheet.title : ""
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 19
                font.weight: Font.DemiBold
                font.letterSpacing: -0.4
                color: Colors.primary
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "uninstallSubtitle"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: root.sheet ? root.sheet.subtitle : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Colors.secondary
        }

        Text {
            objectName: "uninstallRefusal"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.sheet ? root.sheet.refusal : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Colors.primary
        }
        RowLayout {
            visible: command.text !== ""
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: command.implicitHeight + 12
                radius: 6
                color: Colors.fieldFill
                border.color: Colors.cardBorder
                TextEdit {
                    id: command
                    objectName: "uninstallCommand"
                    x: 8
                    y: 6
                    width: parent.width - 16
                    text: root.sheet ? root.sheet.removeCommand : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Colors.primary
                    selectionColor: Colors.accent
                    selectedTextColor: Colors.onAccent
                }
            }
            BorderedButton {
                objectName: "uninstallCopyCommand"
                text: "Copy"
                onClicked: {
                    command.selectAll()
                    command.copy()
                    command.deselect()
                }
            }
        }

        Rectangle {
            visible: list.visible
            color: Colors.cardBorder
            implicitHeight: 1
            Layout.fillWidth: true
            Layout.topMargin: 14
        }
        Flickable {
            id: list
            objectName: "uninstallList"
            visible: root.sheet ? root.sheet.choosable : false
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(rows.implicitHeight, 300)
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar { persistent: true }
            // Room kept right of the rows for the scroll bar, so no size sits under it.
            readonly property real barRoom: contentHeight > height ? 14 : 0
            Column {
                id: rows
                width: list.width
                Repeater {
                    model: root.sheet ? root.sheet.rows : null
                    // A row let go (the sheet closed and forgot its plan) is hidden whole first:
                    // Qt Quick shows the children of an item it destroys, and a screen reader
                    // would hear each tick box of the closed sheet come up.
                    onItemRemoved: (index, item) => quietRows.hide(item)
                    delegate: Column {
                        id: entry
                        required property int index
                        required property var model
                        width: rows.width
                        Rectangle {
                            visible: entry.index > 0
                            width: parent.width
                            height: 1
                            color: Colors.cardBorder
                            opacity: 0.6
                        }
                        Item {
                            id: line
                            objectName: "uninstallRow-" + entry.index
                            width: parent.width
                            implicitHeight: content.implicitHeight + 16
                            // Heard once as a row with where it is and its size; its tick box
                            // inside is the check box (a second one here said the name twice).
                            Accessible.role: Accessible.ListItem
                            Accessible.name: [Format.name(entry.model.name), Format.name(entry.model.path),
                                              entry.model.size, entry.model.held].filter((part) => part !== "").join(", ")
                            MouseArea {
                                anchors.fill: parent
                                enabled: entry.model.tickable
                                onClicked: root.sheet.toggle(entry.model.key)
                            }
                            RowLayout {
                                id: content
                                y: 8
                                width: parent.width - list.barRoom
                                spacing: 10
                                TriStateCheckbox {
                                    objectName: "uninstallTick-" + entry.index
                                    size: 14
                                    enabled: entry.model.tickable
                                    opacity: entry.model.tickable ? 1 : 0.4
                                    checkState: entry.model.selected ? "on" : "off"
                                    accessibleName: entry.model.name
                                    onToggled: root.sheet.toggle(entry.model.key)
                                }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    // A long name gives way in the middle, before the
                                    // size beside it: an AppImage's name says most at its ends.
                                    RowLayout {
                                        spacing: 4
                                        Layout.fillWidth: true
                                        Text {
                                            objectName: "uninstallName"
                                            Layout.fillWidth: true
                                            // Whole pixels: the layout rounds a width of 112.4
                                            // down, and "Cache" would read "C…e".
                                            Layout.preferredWidth: Math.ceil(implicitWidth)
                                            Layout.maximumWidth: Math.ceil(implicitWidth)
                                            text: Format.name(entry.model.name)
                                            textFormat: Text.PlainText
                                            elide: Text.ElideMiddle
                                            maximumLineCount: 1
                                            font.pixelSize: 13
                                            font.weight: Font.DemiBold
                                            color: Colors.primary
                                            HoverHandler { id: nameHover }
                                            AppToolTip { shown: nameHover.hovered && parent.truncated; text: parent.text }
                                        }
                                        Text {
                                            visible: entry.model.notes !== ""
                                            Layout.fillWidth: true
                                            text: "\u00B7 " + entry.model.notes
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 12
                                            color: Colors.secondary
                                        }
                                    }
                                    // Elided in the middle, where a path says least, while
                                    // it is not being selected; the whole path is its tool tip.
                                    // It can be selected and copied, to check it in a terminal
                                    // first: in focus it shows whole, scrolling as the
                                    // selection moves.
                                    TextInput {
                                        id: pathField
                                        objectName: "uninstallPath"
                                        readonly property string shown: Format.name(entry.model.path)
                                        readonly property int elide: Text.ElideMiddle
                                        readonly property bool truncated: !activeFocus && pathMetrics.elidedText !== shown
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 0
                                        text: activeFocus ? shown : pathMetrics.elidedText
                                        readOnly: true
                                        selectByMouse: true
                                        clip: true
                                        font.family: "monospace"
                                        font.pixelSize: 11
                                        color: Colors.secondary
                                        selectionColor: Colors.accent
                                        selectedTextColor: Colors.onAccent
                                        TextMetrics {
                                            id: pathMetrics
                                            font: pathField.font
                                            text: pathField.shown
                                            elide: Text.ElideMiddle
                                            elideWidth: pathField.width
                                        }
                                        HoverHandler { id: pathHover }
                                        AppToolTip { shown: pathHover.hovered; text: entry.model.fullPath }
                                    }
                                    // Why a move can't take it: whole, on lines of its own.
                                    Text {
                                        objectName: "uninstallHeld"
                                        visible: entry.model.held !== ""
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 0
                                        text: entry.model.held
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: Colors.secondary
                                    }
                                }
                                Text {
                                    objectName: "uninstallSize"
                                    textFormat: Text.PlainText
                                    Layout.leftMargin: 8
                                    Layout.minimumWidth: Math.ceil(implicitWidth)  // a size is never cut
                                    text: entry.model.size
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: entry.model.measured ? Colors.primary : Colors.secondary
                                }
                            }
                        }
                    }
                }
            }
        }
        Rectangle { visible: list.visible; color: Colors.cardBorder; implicitHeight: 1; Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8
            Item { Layout.fillWidth: true }
            BorderedButton {
                id: cancel
                objectName: "uninstallCancel"
                text: list.visible ? "Cancel" : "Close"
                focus: true
                onClicked: root.cancelled()
            }
            ProminentButton {
                objectName: "uninstallMove"
                visible: list.visible
                destructive: true
                pressesOnReturn: false
                text: root.sheet ? root.sheet.moveText : ""
                widestText: root.sheet ? root.sheet.widestMoveText : ""
                enabled: root.sheet ? root.sheet.canMove : false
                onClicked: root.moved()
            }
        }
    }
}
