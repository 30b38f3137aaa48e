// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One file or folder of an opened finding: tick box (or a lock), name and shortened path (with
// the service a download came from), tag, the Reveal and Preview buttons (shown while the pointer
// is over the row, keeping their room otherwise), size.
Item {
    id: row

    property string itemKey
    property string title
    property string path
    property bool isDirectory
    property string tag
    property bool tagActive
    // How much a clean can't take, and why; empty for most rows.
    property string stuckText
    property string sizeText
    property bool selectable
    property bool selected
    property bool current

    readonly property bool hovering: hover.hovered
    // The width of the Reveal and Preview buttons side by side, measured once by the list for
    // all its rows.
    property real buttonsWidth: 0
    readonly property int buttonSpacing: 4
    property bool buttonsMade: false
    onHoveringChanged: if (hovering) buttonsMade = true

    signal toggle()
    signal reveal()
    signal look()

    implicitHeight: stuckText === "" ? 40 : 54
    Accessible.role: Accessible.ListItem
    Accessible.name: title

    RowHighlight {
        washColor: Colors.cardAccentWash
        washOpacity: row.hovering || row.current ? 1 : 0
        ringColor: Colors.cardAccentBorder
        ringOpacity: row.current ? 1 : 0
    }
    HoverHandler { id: hover }

    DownloadSourceLookup {
        id: lookup
        itemKey: row.itemKey
        isDirectory: row.isDirectory
    }

    component MiniButton: AbstractButton {
        id: mini
        property string title
        property string help
        focusPolicy: Qt.NoFocus
        leftPadding: 7
        rightPadding: 7
        topPadding: 3
        bottomPadding: 3
        hoverEnabled: true
        Accessible.name: help
        AppToolTip { shown: hovered; text: help }
        contentItem: Text { textFormat: Text.PlainText; text: mini.title; font.pixelSize: 11; color: Colors.primary }
        background: Rectangle {
            radius: 5
            color: Colors.primary
            opacity: mini.down ? 0.12 : 0.06
        }
    }

    RowLayout {
        anchors.fill: parent
        // Indented past the finding's tick box.
        anchors.leftMargin: ListInset.text + 46
        anchors.rightMargin: ListInset.text
        spacing: 10

        TriStateCheckbox {
            objectName: "check-" + row.itemKey
            visible: row.selectable
            size: 14
            checkState: row.selected ? "on" : "off"
            accessibleName: row.title
            onToggled: row.toggle()
        }
        // A locked item: the reason in place of the tick box.
        Item {
            objectName: "lock-" + row.itemKey
            visible: !row.selectable
            Layout.preferredWidth: 14
            implicitHeight: 14
            Accessible.role: Accessible.Graphic
            Accessible.name: "Quillmoor won't remove this"
            Icon {
                anchors.centerIn: parent
                name: "lock.fill"
                size: 11
                color: Colors.secondary
            }
            HoverHandler { id: lockHover }
            AppToolTip { shown: lockHover.hovered; text: "Quillmoor won't remove this" }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text { textFormat: Text.PlainText; text: Format.name(row.title); font.pixelSize: 13; color: Colors.primary; elide: Text.ElideRight; Layout.fillWidth: true }
            // The path gives way first: it shortens in the middle while the source stays whole.
            Item {
                Layout.fillWidth: true
                implicitHeight: pathText.implicitHeight
                Text {
                    textFormat: Text.PlainText
                    id: pathText
                    width: Math.min(implicitWidth, parent.width - (source.item ? source.item.implicitWidth + 6 : 0))
                    text: Format.name(row.path)
                    font.pixelSize: 11
                    font.family: "monospace"
                    color: Colors.secondary
                    elide: Text.ElideMiddle
                }
                // Made only for a download that names its source: most rows have none.
                Loader {
                    id: source
                    x: pathText.width + 6
                    y: pathText.baselineOffset - (item ? item.baselineOffset : 0)
                    active: lookup.source !== ""
                    sourceComponent: Text {
                        textFormat: Text.PlainText
                        objectName: "source-" + row.itemKey
                        text: "from " + lookup.source
                        font.pixelSize: 11
                        color: Colors.secondary
                        AppToolTip { shown: sourceHover.hovered; text: "Downloaded from " + lookup.source }
                        HoverHandler { id: sourceHover }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "stuck-" + row.itemKey
                visible: row.stuckText !== ""
                text: row.stuckText
                font.pixelSize: 11
                color: Colors.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: row.tag !== ""
            text: row.tag
            font.pixelSize: 11
            font.weight: row.tagActive || !row.selectable ? Font.DemiBold : Font.Normal
            color: row.tagActive ? Colors.activeTagInk : Colors.secondary
        }
        // The hover buttons' room is kept whether they show or not, so the size column never moves.
        // They are made the first time the pointer comes over the row: most rows never see it,
        // and the two buttons cost a third of what a row costs to make.
        Item {
            Layout.preferredWidth: row.buttonsWidth
            implicitHeight: buttons.implicitHeight
            Loader {
                id: buttons
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                active: row.buttonsMade
                sourceComponent: Row {
                    spacing: row.buttonSpacing
                    opacity: row.hovering ? 1 : 0
                    enabled: row.hovering
                    Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
                    MiniButton {
                        objectName: "reveal-" + row.itemKey
                        title: "Reveal"
                        help: "Reveal in Files"
                        onClicked: row.reveal()
                    }
                    MiniButton {
                        objectName: "look-" + row.itemKey
                        title: "Preview"
                        help: "Preview"
                        onClicked: row.look()
                    }
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            text: row.sizeText
            font.pixelSize: 12
            color: Colors.secondary
        }
    }
}
