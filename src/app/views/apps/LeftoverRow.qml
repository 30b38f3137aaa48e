// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One row of the Leftovers list: a deleted app's group, or the row that stands for the folded
// small groups. A click on a group ticks it; a click on the small row folds or unfolds; the tick
// box of the small row ticks all small groups. The ring shows the keyboard cursor. A group no
// clean can take any of is shown with what stays and why, its box off and faded: it never ticks.
Item {
    id: row

    property string rowKey
    property string kind: "group"
    property string name
    property string letter
    property string detail
    property string sizeText
    property string checkState: "off"
    property string help
    property bool indented
    property bool divider
    property bool expanded
    property bool tickable: true
    property string stuckText
    property bool ringShown

    signal tapped()
    signal toggled()
    signal revealRequested()

    implicitHeight: body.implicitHeight + 16 + (divider ? 1 : 0)
    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + sizeText + (stuckText !== "" ? ", " + stuckText : "")
    Accessible.selected: checkState === "on"
    Accessible.onPressAction: row.tapped()

    Rectangle {
        visible: row.divider
        width: parent.width
        height: 1
        color: Colors.separator
        opacity: 0.5
    }

    Item {
        id: frame
        y: row.divider ? 1 : 0
        width: row.width
        height: row.height - y

        RowHighlight {
            anchors.leftMargin: row.indented ? 20 : 0
            current: row.ringShown
        }

        RowPointer {
            id: tap
            objectName: row.kind === "small" ? "tap-small" : "tap-" + row.rowKey
            // Only an app's group has files to reveal.
            menuComponent: row.kind === "group" ? menuMaker : null
            hoverEnabled: true
            onLeftClicked: row.tapped()
            AppToolTip { shown: row.help !== "" && tap.containsMouse; text: row.help; pointerX: tap.mouseX }
        }

        RowLayout {
            id: body
            x: ListInset.text + (row.indented ? 20 : 0)
            y: 8
            width: frame.width - 2 * ListInset.text - (row.indented ? 20 : 0)
            spacing: 10

            TriStateCheckbox {
                objectName: row.kind === "small" ? "check-small" : "check-" + row.rowKey
                size: 14
                checkState: row.checkState
                accessibleName: row.name
                enabled: row.tickable
                opacity: row.tickable ? 1 : 0.4
                onToggled: row.toggled()
            }
            GhostIcon { letter: row.letter }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: row.kind === "group"
                Text {
                    objectName: "name-" + row.rowKey
                    text: Format.name(row.name)
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colors.primary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: row.kind === "group"
                }
                Text {
                    objectName: "detail-" + row.rowKey
                    text: row.detail
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Colors.secondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: row.kind === "group"
                }
                Text {
                    objectName: "stuck-" + row.rowKey
                    visible: row.stuckText !== ""
                    text: row.stuckText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Colors.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            Icon {
                visible: row.kind === "small"
                name: "chevron.right"
                size: 10
                color: Colors.secondary
                rotation: row.expanded ? 90 : 0
                Behavior on rotation { enabled: !Motion.reduced; NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
            }
            Item { Layout.minimumWidth: 8; Layout.preferredWidth: 8; Layout.fillWidth: row.kind === "small" }
            Text {
                text: row.sizeText
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: row.tickable ? Colors.primary : Colors.secondary
            }
        }
    }

    // The Menu key and Shift+F10 on the list's cursor row.
    function openMenu() { return tap.openAtRow() }

    // Made at its first opening.
    property alias menu: tap.menu
    Component {
        id: menuMaker
        AppMenu {
            objectName: "leftoverMenu"
            title: Format.name(row.name)
            AppMenuItem {
                objectName: "reveal-" + row.rowKey
                text: "Reveal in Files"
                onTriggered: row.revealRequested()
            }
        }
    }
}
