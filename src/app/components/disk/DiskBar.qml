// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The whole volume as one bar: the findings' segments (dimmer while unticked), everything else
// used, what was freed today and the free space; a legend and the free figure below. Widths come
// as shares of the bar from the view model, already clamped to fit.
ColumnLayout {
    id: bar

    property var segments                // rows: share, colorValue, selectedFraction (key = finding id)
    property real elseShare: 0
    property real freedShare: 0
    property real freeShare: 0
    property string freeText: ""
    property string totalText: ""
    property string afterText: ""        // empty: no after-cleaning figure
    property string hovered: ""

    spacing: 8

    Item {
        id: track
        objectName: "diskBarTrack"
        Layout.fillWidth: true
        implicitHeight: 22
        Accessible.role: Accessible.Graphic
        Accessible.name: bar.freeText

        Row {
            anchors.fill: parent
            Repeater {
                model: bar.segments
                delegate: Item {
                    required property string key
                    required property real share
                    required property var colorValue
                    required property real selectedFraction
                    width: track.width * share
                    height: track.height
                    Rectangle {
                        anchors.fill: parent
                        anchors.rightMargin: parent.width > 4 ? 2 : 0
                        radius: 3
                        color: Colors.pair(colorValue, colorValue, Colors.dark)
                        opacity: (0.38 + 0.62 * selectedFraction) * (bar.hovered === "" || bar.hovered === key ? 1 : 0.45)
                        Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: bar.hovered = key
                        onExited: if (bar.hovered === key) bar.hovered = ""
                    }
                    Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                }
            }
            Item {
                width: track.width * bar.elseShare
                height: track.height
                Rectangle {
                    anchors.fill: parent
                    anchors.rightMargin: parent.width > 4 ? 2 : 0
                    radius: 3
                    color: Colors.diskBar.elseColor
                    opacity: bar.hovered === "" ? 1 : 0.45
                }
            }
            Item {
                width: track.width * bar.freedShare
                height: track.height
                Rectangle {
                    anchors.fill: parent
                    anchors.rightMargin: parent.width > 4 ? 2 : 0
                    radius: 3
                    color: Colors.diskBar.freedColor
                }
                Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
            }
            Rectangle {
                width: track.width * bar.freeShare
                height: track.height
                radius: 6
                color: Colors.diskBar.freeColor
                border.width: 1
                border.color: Colors.cardBorder
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: [
                { name: "Everyone", swatch: Colors.pair(0x7AA7FF, 0x7AA7FF, Colors.dark) },
                { name: "Developer", swatch: Colors.pair(0xFF9F45, 0xFF9F45, Colors.dark) },
                { name: "Review", swatch: Colors.pair(0xF5C451, 0xF5C451, Colors.dark) },
                { name: "Everything else", swatch: Colors.diskBar.elseColor }
            ]
            delegate: Row {
                required property var modelData
                spacing: 4
                Rectangle { width: 9; height: 9; radius: 2; color: modelData.swatch; anchors.verticalCenter: parent.verticalCenter }
                Text { textFormat: Text.PlainText; text: modelData.name; font.pixelSize: 11; color: Colors.secondary }
            }
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "diskBarLegend"
            textFormat: Text.StyledText
            font.pixelSize: 11
            color: Colors.secondary
            text: "<b>" + bar.freeText + "</b>"
                  + (bar.afterText === "" ? " of " + bar.totalText
                                          : " \u2192 <font color=\"" + Colors.diskBar.afterInk + "\"><b>"
                                            + bar.afterText + "</b></font> after cleaning")
        }
    }
}
