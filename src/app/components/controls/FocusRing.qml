// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The keyboard focus ring: an accent outline 3 px outside the item it fills, shown while `shown`
// (for a control, `visualFocus`, which is true only for focus reached by keyboard). Place it as
// the last child of a control's background, or of any focusable item, with `anchors.fill: parent`.
Rectangle {
    id: ring

    property bool shown: false
    property real innerRadius: 6

    anchors.margins: -3
    radius: innerRadius + 3
    color: Colors.clear
    border.width: 2
    border.color: Colors.focusRing
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Accessible.ignored: true
    Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
}
