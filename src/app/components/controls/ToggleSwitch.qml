// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A settings row's on/off switch with its label on the left. It reports the user's flip through
// `toggled(on)` and shows `checked`, which the caller binds to the stored value, so the switch
// shows what was stored rather than what was clicked. Space and Return flip it when focused.
FocusScope {
    id: toggle

    property string text: ""
    property bool checked: false
    signal toggled(bool on)

    implicitHeight: Math.max(28, label.implicitHeight)
    implicitWidth: label.implicitWidth + track.width + 12
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: toggle.flip()
    Accessible.onToggleAction: toggle.flip()

    function flip() { if (enabled) toggled(!checked) }

    // The ring shows for keyboard focus only: a click takes focus without it, a key brings it back.
    property bool pointerFocus: false
    onActiveFocusChanged: if (!activeFocus) pointerFocus = false
    Keys.onReleased: (event) => { pointerFocus = false; event.accepted = false }
    Keys.onSpacePressed: flip()
    Keys.onReturnPressed: flip()

    Text {
        textFormat: Text.PlainText
        id: label
        anchors.left: parent.left
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: toggle.text
        color: Colors.primary
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 20
        radius: height / 2
        color: toggle.checked ? Colors.accent : Colors.controlTrack
        border.width: 1
        border.color: toggle.checked ? Colors.accent : Colors.controlBorder
        Behavior on color { ColorAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }

        Rectangle {
            width: 16
            height: 16
            radius: 8
            y: 2
            x: toggle.checked ? parent.width - width - 2 : 2
            color: Colors.onAccent
            border.width: 1
            border.color: Colors.controlBorder
            Behavior on x {
                enabled: !Motion.reduced
                NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing }
            }
        }
    }

    FocusRing { anchors.fill: track; shown: toggle.activeFocus && !toggle.pointerFocus }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: { toggle.pointerFocus = true; toggle.forceActiveFocus(); toggle.flip() }
    }
}
