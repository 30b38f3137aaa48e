// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// One finding: chevron, tick box, symbol tile, name with its safety chip and explanation, size.
// Clicking the row opens or closes its items; the tick box ticks them all.
Item {
    id: row

    property string findingId
    property string title
    property string detail
    property string sizeText
    property string ofText
    property string checkState: "off"
    property bool selectable
    property bool expanded
    // False: no chevron, and clicking the row opens nothing.
    property bool expandable: true
    property var colorValue
    property var inkLight
    property bool keep
    property string safety
    // Required: a row without its symbol shows an empty tile.
    required property string symbol
    property bool highlighted
    property bool current
    // The tick box is a Tab stop of its own (outside a list that takes the keys itself).
    property bool checkTabStop: false
    readonly property bool checkFocused: check.activeFocus

    // The keyboard to the tick box, as Tab would.
    function focusCheck() { check.forceActiveFocus(Qt.TabFocusReason) }

    signal toggleExpanded()
    signal toggleAll()
    signal hoverChanged(bool inside)

    implicitHeight: 52
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + sizeText

    RowHighlight {
        washColor: Colors.cardAccentWash
        washOpacity: row.highlighted || row.current ? 1 : 0
        ringColor: Colors.cardAccentBorder
        ringOpacity: row.current ? 1 : 0
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (row.expandable) row.toggleExpanded()
        onEntered: row.hoverChanged(true)
        onExited: row.hoverChanged(false)
    }

    RowLayout {
        objectName: "findingLine"
        anchors.fill: parent
        anchors.leftMargin: ListInset.text
        anchors.rightMargin: ListInset.text
        spacing: 10

        Icon {
            name: "chevron.right"
            size: 12
            color: Colors.secondary
            Layout.preferredWidth: 18
            opacity: row.expandable ? 1 : 0
            rotation: row.expanded ? 90 : 0
            Behavior on rotation { enabled: !Motion.reduced; NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
        }
        TriStateCheckbox {
            id: check
            objectName: "check-" + row.findingId
            size: 16
            checkState: row.checkState
            visible: row.selectable
            tabStop: row.checkTabStop
            accessibleName: row.title
            onToggled: row.toggleAll()
        }
        Item { implicitWidth: 16; visible: !row.selectable }
        // The finding's symbol on a pale wash of its colour.
        Item {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Rectangle {
                anchors.fill: parent
                radius: 7
                color: row.keep ? Colors.keepTint : Colors.pair(row.colorValue, row.colorValue, Colors.dark)
                opacity: row.keep ? 1 : 0.22
            }
            Icon {
                anchors.centerIn: parent
                name: row.symbol
                size: 15
                color: row.keep ? Colors.keepInk : Colors.pair(row.inkLight, row.colorValue, Colors.dark)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 7
                Text {
                    textFormat: Text.PlainText
                    text: row.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colors.primary
                    elide: Text.ElideRight
                    Layout.maximumWidth: row.width * 0.5
                }
                SafetyChip { safety: row.safety }
            }
            Text {
                textFormat: Text.PlainText
                text: row.detail
                font.pixelSize: 12
                color: Colors.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Row {
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: row.sizeText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.primary
            }
            Text {
                textFormat: Text.PlainText
                visible: row.ofText !== ""
                text: row.ofText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Colors.secondary
                anchors.baseline: parent.children[0].baseline
            }
        }
    }
}
