// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A list row's wash (hover, tick, an opened row) and its keyboard-cursor ring, covering exactly the
// row it is put in (see `ListInset`): never wider, so every screen's highlight stays in its column.
// Put it first in the row so the row's content draws over it.
Item {
    id: highlight

    property bool hovered
    // A ticked (or chosen) row keeps its tint when hovered.
    property bool ticked
    // The keyboard cursor is on the row.
    property bool current
    property color washColor: ticked ? Colors.accent : Colors.primary
    property real washOpacity: ticked ? 0.07 : hovered ? 0.035 : 0
    property color ringColor: Colors.accent
    property real ringOpacity: current ? 0.55 : 0
    property real radius: ListInset.radius

    objectName: "rowHighlight"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        radius: highlight.radius
        color: highlight.washColor
        opacity: highlight.washOpacity
        Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
    }
    Rectangle {
        objectName: "cursorRing"
        anchors.fill: parent
        radius: highlight.radius
        color: Colors.clear
        border.width: 1
        border.color: highlight.ringColor
        opacity: highlight.ringOpacity
    }
}
