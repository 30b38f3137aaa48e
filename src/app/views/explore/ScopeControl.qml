// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// "Home" or "Whole disk": two segments, one chosen. "Whole disk" stays disabled without Full Disk
// Access and says why in its tooltip.
Rectangle {
    id: control

    property bool wholeDisk: false
    property bool wholeDiskEnabled: false
    property string wholeDiskHelp: ""
    signal picked(bool wholeDisk)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 26
    radius: 7
    color: Colors.cardBorder
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Map"

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: [
                { title: "Home", whole: false },
                { title: "Whole disk", whole: true }
            ]
            delegate: Rectangle {
                id: segment
                required property var modelData
                readonly property bool chosen: control.wholeDisk === modelData.whole
                readonly property bool usable: !modelData.whole || control.wholeDiskEnabled
                objectName: modelData.whole ? "scopeWholeDisk" : "scopeHome"
                width: label.implicitWidth + 24
                height: control.height - 4
                radius: 5
                color: chosen ? Colors.cardFill : Colors.cardBorder
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.checkable: true
                Accessible.checked: chosen
                Accessible.onPressAction: if (usable) control.picked(modelData.whole)

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.title
                    font.pixelSize: 12
                    font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                    color: segment.usable ? Colors.primary : Colors.tertiary
                }
                MouseArea {
                    id: hit
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: if (segment.usable) control.picked(segment.modelData.whole)
                }
                ToolTip.visible: segment.modelData.whole && hit.containsMouse
                ToolTip.text: control.wholeDiskHelp
                ToolTip.delay: 600
            }
        }
    }
}
