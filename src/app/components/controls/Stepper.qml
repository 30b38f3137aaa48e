// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A number with its "−" and "+" in one bordered control: the value on the left, the two halves of
// the stepper on the right. One Tab stop: Up/Down (and +/−) step while it has the focus; the ring
// shows for keyboard focus only. `stepped(value)` tells a step the user made; `value` is the
// caller's to bind. Parts are named after `name`: "<name>Value", "<name>Down", "<name>Up".
FocusScope {
    id: stepper

    property int value: 0
    property int from: 0
    property int to: 100
    property string suffix: ""
    property string name: ""
    property string accessibleName: ""
    property string downHelp: ""
    property string upHelp: ""

    signal stepped(int value)

    function step(delta) {
        const next = Math.max(from, Math.min(to, value + delta))
        if (next !== value) stepped(next)
    }

    // The ring is for keyboard focus: a click takes the focus without it, a key brings it back.
    property bool pointerFocus: false
    onActiveFocusChanged: if (!activeFocus) pointerFocus = false
    Keys.onReleased: (event) => { pointerFocus = false; event.accepted = false }
    Keys.onUpPressed: step(1)
    Keys.onDownPressed: step(-1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Plus) { step(1); event.accepted = true }
        else if (event.key === Qt.Key_Minus) { step(-1); event.accepted = true }
    }

    implicitWidth: valueText.implicitWidth + 20 + 2 * 26 + 1
    implicitHeight: 24
    activeFocusOnTab: true
    Accessible.role: Accessible.SpinBox
    Accessible.name: accessibleName
    Accessible.description: value + suffix

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 6
        color: Colors.controlFill
        border.width: 1
        border.color: Colors.controlBorder

        Text {
            id: valueText
            objectName: stepper.name + "Value"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: stepper.value + stepper.suffix
            textFormat: Text.PlainText
            color: Colors.primary
            font.pixelSize: 13
        }

        Row {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            Rectangle { width: 1; height: parent.height; color: Colors.separator }
            Repeater {
                model: [{ delta: -1, symbol: "minus", part: "Down" }, { delta: 1, symbol: "plus", part: "Up" }]
                delegate: Item {
                    id: half
                    required property var modelData
                    required property int index
                    readonly property bool usable: modelData.delta < 0 ? stepper.value > stepper.from
                                                                       : stepper.value < stepper.to
                    objectName: stepper.name + modelData.part
                    width: 26
                    height: parent.height
                    enabled: usable
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.delta < 0 ? stepper.downHelp : stepper.upHelp
                    Accessible.onPressAction: stepper.step(modelData.delta)

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        radius: 5
                        color: hit.pressed ? Colors.controlFillPressed : hit.containsMouse ? Colors.hoverWash : Colors.clear
                    }
                    Rectangle {
                        visible: half.index > 0
                        width: 1
                        height: parent.height - 8
                        anchors.verticalCenter: parent.verticalCenter
                        color: Colors.separator
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: half.modelData.symbol
                        size: 11
                        color: half.usable ? Colors.primary : Colors.tertiary
                        Accessible.ignored: true
                    }
                    MouseArea {
                        id: hit
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            stepper.pointerFocus = true
                            stepper.forceActiveFocus(Qt.MouseFocusReason)
                            stepper.step(half.modelData.delta)
                        }
                    }
                }
            }
        }

        FocusRing {
            anchors.fill: parent
            innerRadius: parent.radius
            shown: stepper.activeFocus && !stepper.pointerFocus
        }
    }
}
