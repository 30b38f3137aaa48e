// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A small share bar: a 110 × 6 capsule track with a capsule of `fillColor` over its leading part.
// `fill` is the fill's width, worked out by the view model (none for a share of 0, at least 3, at
// most the track). Hidden from assistive technology: the row names the size.
Rectangle {
    id: bar

    property color fillColor: Colors.accent
    property real fill: 0

    implicitWidth: 110
    implicitHeight: 6
    radius: height / 2
    color: Colors.cardBorder
    Accessible.ignored: true

    Rectangle {
        width: Math.min(bar.fill, bar.width)
        height: bar.height
        radius: height / 2
        visible: width > 0
        color: bar.fillColor
        Behavior on width {
            enabled: !Motion.reduced
            NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing }
        }
    }
}
