// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One large file: tick box (none when Quillmoor won't move it), kind tile and name, why a tick
// was refused, when it was last opened, where it is, its size. A click anywhere ticks once; the
// row itself keeps no state: every value comes from the view model's row.
Item {
    id: row

    required property int index
    required property string key
    required property string name
    required property string kind
    required property string location
    required property string sizeText
    required property string useText
    required property string useLook
    required property bool stale
    required property string useHelp
    required property string refusal
    required property string problem
    required property bool checked
    required property string help

    property LargeFilesModel vm
    readonly property bool current: vm.listFocused && vm.cursor === key
    readonly property bool hovered: vm.hovered === key

    signal clicked()

    // A click on the row or its box: the cursor comes to the row and its tick turns.
    function tick() {
        row.clicked()
        row.vm.setCursor(row.key)
        row.vm.listFocused = true
        row.vm.toggle(row.key)
    }

    implicitHeight: line.implicitHeight + 14
    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + (useText !== "" ? useText : "Checking") + ", " + location + ", " + sizeText
    Accessible.selected: checked
    Accessible.description: refusal !== "" ? "Can't be moved to the Trash: " + refusal : ""

    // The Menu key and Shift+F10 on the list's cursor row.
    function openMenu() { return pointer.openAtRow() }

    RowHighlight {
        hovered: row.hovered
        ticked: row.checked
        current: row.current
    }

    HoverHandler {
        id: hover
        onHoveredChanged: row.vm.hoverRow(row.key, hovered)
    }
    RowPointer {
        id: pointer
        menuComponent: menuMaker
        onLeftClicked: if (row.refusal === "") row.tick()
    }
    AppToolTip { shown: row.help !== "" && hover.hovered; text: row.help; pointerX: hover.point.position.x }

    // Made at its first opening.
    property alias menu: pointer.menu
    Component {
        id: menuMaker
        AppMenu {
            objectName: "rowMenu"
            title: Format.name(row.name)
            AppMenuItem { text: "Preview"; onTriggered: row.vm.look(row.key) }
            AppMenuItem { text: "Reveal in Files"; onTriggered: row.vm.reveal(row.key) }
        }
    }

    RowLayout {
        id: line
        objectName: "rowLine"
        x: ListInset.text
        width: row.width - 2 * ListInset.text
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Item {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 16
            // The box takes the press: the row's own click does not fire as well.
            TriStateCheckbox {
                objectName: "tick-" + row.index
                anchors.centerIn: parent
                visible: row.refusal === ""
                size: 14
                checkState: row.checked ? "on" : "off"
                accessibleName: row.name
                onToggled: row.tick()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 8
            KindTile { kind: row.kind }
            Text {
                textFormat: Text.PlainText
                text: Format.name(row.name)
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Colors.primary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.preferredWidth: Math.ceil(implicitWidth)  // whole pixels, or a fraction cuts it
                Layout.minimumWidth: 0
                Layout.fillWidth: row.problem === ""
            }
            Row {
                objectName: "problem"
                visible: opacity > 0
                opacity: row.problem !== "" ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Motion.fadeDuration; easing: Motion.fadeEasing } }
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                clip: true
                spacing: 4
                SymbolIcon { name: "exclamationmark.triangle.fill"; size: 11; color: Colors.trashWarningInk; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: "Can't move: " + row.problem
                    font.pixelSize: 11
                    color: Colors.trashWarningInk
                    maximumLineCount: 1
                }
            }
        }
        Item {
            objectName: "lastOpened"
            Layout.preferredWidth: 110
            Layout.preferredHeight: useLabel.implicitHeight
            Rectangle {
                objectName: "checkingBar"
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                height: 9
                radius: 3
                color: Colors.primary
                opacity: row.useLook === "checking" ? 0.07 : 0
                Accessible.role: Accessible.StaticText
                Accessible.name: "Checking"
                Accessible.ignored: row.useLook !== "checking"
            }
            Text {
                textFormat: Text.PlainText
                id: useLabel
                width: parent.width
                text: row.useText
                opacity: row.useLook === "checking" ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                font.pixelSize: 13
                font.weight: row.stale ? Font.Medium : Font.Normal
                color: row.useLook === "faint" ? Colors.tertiary : row.stale ? Colors.trashWarningInk : Colors.primary
                elide: Text.ElideRight
                maximumLineCount: 1
                HoverHandler { id: useHover }
                AppToolTip { shown: row.useHelp !== "" && useHover.hovered; text: row.useHelp }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "location"
            Layout.preferredWidth: 130
            text: Format.name(row.location)
            font.pixelSize: 12
            color: Colors.secondary
            elide: Text.ElideLeft
            maximumLineCount: 1
            HoverHandler { id: whereHover }
            AppToolTip { shown: whereHover.hovered; text: row.location }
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
