// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One item of the zoomed folder: tick box (none when Quillmoor won't move it), swatch of its arc,
// name, note and why a tick was refused, a chevron on hover, and the size. A click on a folder
// zooms in; a file has nothing inside to map, so its row shows no chevron and offers no "Zoom In".
Item {
    id: row
    objectName: "row-" + key

    required property int index
    required property string key
    required property string name
    required property string note
    required property string sizeText
    required property color swatch
    required property string refusal
    required property bool canTick
    required property string problem
    required property bool checked
    required property bool covered
    required property string help
    required property bool zoomable
    // Too small for an arc: the chart's "Other" holds it, and lights it when hovered.
    required property bool inOther

    property ExploreModel vm
    property bool listFocused: false
    readonly property bool lit: vm.litKey === key || (inOther && vm.otherLit)
    readonly property bool current: listFocused && vm.cursor === key
    readonly property bool hovered: hover.hovered

    signal zoomed()

    // A click on a folder's row or its "Zoom In".
    function zoom() {
        row.zoomed()
        row.vm.zoomInto(row.key)
    }

    implicitHeight: line.implicitHeight + 14
    Accessible.role: Accessible.ListItem
    Accessible.name: name + (note !== "" ? ", " + note : "") + ", " + sizeText
    Accessible.selected: checked
    Accessible.description: refusal !== "" ? "Can't be moved to the Trash: " + refusal
                          : problem !== "" ? "Can't be moved to the Trash: " + problem : ""
    // A folder's press is its "Zoom In", as a click is.
    Accessible.onPressAction: if (row.zoomable) row.zoom()

    // The Menu key and Shift+F10 on the list's cursor row.
    function openMenu() { return pointer.openAtRow() }

    RowHighlight {
        hovered: row.hovered || row.lit
        ticked: row.checked
        current: row.current
        washOpacity: ticked ? 0.07 : hovered ? 0.04 : 0
    }

    HoverHandler {
        id: hover
        // The row the pointer entered: its leave names it, whatever the row shows by then.
        property string entered: ""
        onHoveredChanged: {
            if (hovered) {
                entered = row.key
                row.vm.hoverRow(row.key, row.index)
            } else {
                row.vm.leaveRow(entered)
                entered = ""
            }
        }
    }
    RowPointer {
        id: pointer
        menuComponent: menuMaker
        onLeftClicked: if (row.zoomable) row.zoom()
    }
    AppToolTip { shown: hover.hovered; text: row.help; pointerX: hover.point.position.x }

    // Made at its first opening.
    property alias menu: pointer.menu
    Component {
        id: menuMaker
        AppMenu {
            objectName: "rowMenu"
            title: Format.name(row.name)
            // Kept out of sight, not out of the menu: a reused row may be a folder again.
            AppMenuItem {
                objectName: "zoomInItem"
                text: "Zoom In"
                visible: row.zoomable
                enabled: row.zoomable
                height: visible ? implicitHeight : 0
                onTriggered: row.zoom()
            }
            AppMenuItem { text: "Reveal in Files"; onTriggered: row.vm.reveal(row.key) }
        }
    }

    RowLayout {
        id: line
        x: ListInset.text
        width: row.width - 2 * ListInset.text
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 16
            TriStateCheckbox {
                objectName: "tick-" + row.key
                anchors.centerIn: parent
                visible: row.canTick
                size: 14
                checkState: row.checked || row.covered ? "on" : "off"
                enabled: !row.covered
                accessibleName: row.name
                onToggled: {
                    row.vm.setCursor(row.key)
                    row.vm.toggle(row.key)
                }
                AppToolTip { shown: row.covered && tickHover.hovered; text: "Goes with the folder you ticked above it" }
                HoverHandler { id: tickHover }
            }
        }
        Rectangle {
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            radius: 3
            color: row.swatch
        }
        RowLayout {
            Layout.fillWidth: true
            // A name too long for the row elides instead of pushing the size out of it.
            Layout.minimumWidth: 0
            spacing: 5
            Text {
                textFormat: Text.PlainText
                text: Format.name(row.name)
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Colors.primary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                // Its own width while there is room (the spacer after it takes the rest), shrinking
                // and eliding only when the row is too narrow.
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.ceil(implicitWidth)
                // Beside a refusal the name keeps a few words: the refusal gives way first.
                Layout.minimumWidth: row.problem !== "" ? Math.min(Math.ceil(implicitWidth), 80) : 0
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                visible: row.note !== ""
                text: row.note
                font.pixelSize: 11
                color: Colors.secondary
                maximumLineCount: 1
            }
            SymbolIcon {
                visible: row.problem !== ""
                name: "exclamationmark.triangle.fill"
                size: 11
                color: Colors.trashWarningInk
            }
            Text {
                objectName: "problem"
                textFormat: Text.PlainText
                visible: row.problem !== ""
                text: "Can't move: " + row.problem
                font.pixelSize: 11
                color: Colors.trashWarningInk
                elide: Text.ElideRight
                maximumLineCount: 1
                // Cut at its end when the row is narrow, never over the size beside it.
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.ceil(implicitWidth)
                Layout.minimumWidth: 0
                Layout.fillWidth: true
            }
            Item { Layout.fillWidth: true }
        }
        // Keeps its space on every row, so the sizes line up.
        SymbolIcon {
            objectName: "chevron"
            name: "chevron.right"
            size: 11
            color: Colors.tertiary
            opacity: row.hovered && row.zoomable ? 1 : 0
        }
        Text {
            textFormat: Text.PlainText
            Layout.preferredWidth: 70
            horizontalAlignment: Text.AlignRight
            text: row.sizeText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Colors.primary
        }
    }
}
