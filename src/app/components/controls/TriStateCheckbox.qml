// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The tick box of every list: off, on, or mixed (a minus in a filled box). It toggles when the
// press begins and reports it through `toggled`; the caller decides what that does to its data.
// Presses up to 4 px outside the box count; the box still takes exactly `size` × `size`. In a
// list that is one Tab stop its keys tick the rows; a box outside such a list sets `tabStop`, so
// Tab reaches it (with the focus ring) and Space toggles it.
Item {
    id: box

    property string checkState: "off"   // "on", "off" or "mixed"
    property real size: 16
    property string accessibleName: ""
    property bool tabStop: false
    readonly property bool filled: checkState !== "off"
    readonly property bool pressed: hit.pressed

    signal toggled()

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: tabStop
    Keys.onSpacePressed: box.toggled()
    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: checkState === "on"
    Accessible.description: checkState === "mixed" ? "mixed" : (checkState === "on" ? "checked" : "unchecked")
    Accessible.onPressAction: box.toggled()
    Accessible.onToggleAction: box.toggled()

    Rectangle {
        anchors.fill: parent
        radius: box.size * 0.25
        color: Colors.cardFill
        border.width: 1.5
        border.color: Colors.checkboxOutline
        scale: box.pressed && !Motion.reduced ? 0.88 : 1
        opacity: box.pressed ? 0.94 : 1
        Behavior on scale { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }

        // The accent fades in and out with the tick only: a change of appearance recolours the
        // box at once, like everything around it, instead of fading from the old colours.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Colors.accent
            opacity: box.filled ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
        }

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: box.checkState === "mixed" ? "\u2212" : "\u2713"
            font.pixelSize: box.size * 0.72
            font.bold: true
            color: Colors.checkboxGlyph
            opacity: box.filled ? 1 : 0
            scale: box.filled || Motion.reduced ? 1 : 0.5
            Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
            Behavior on scale { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
        }
    }

    FocusRing {
        anchors.fill: parent
        innerRadius: box.size * 0.25
        shown: box.activeFocus && box.tabStop
    }

    MouseArea {
        id: hit
        anchors.fill: parent
        anchors.margins: -4
        // Toggle on press, once; the click is taken here so the row around does not open.
        onPressed: box.toggled()
    }
}
