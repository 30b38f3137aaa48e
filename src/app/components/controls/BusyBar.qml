// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A thin bar that only says work goes on (no share of it done): a short accent run sweeps across
// the track again and again; under Reduce Motion it breathes in place instead of moving.
Rectangle {
    id: bar

    property bool running: visible

    implicitHeight: 4
    radius: height / 2
    color: Colors.diskBar.elseColor
    clip: true
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        id: run
        width: bar.width * 0.3
        height: bar.height
        radius: bar.radius
        color: Colors.accent
        x: Motion.reduced ? (bar.width - width) / 2 : -width
    }

    // One sweep lasts about five of the screens' standard moves.
    SequentialAnimation {
        running: bar.running && !Motion.reduced
        loops: Animation.Infinite
        NumberAnimation { target: run; property: "x"; from: -run.width; to: bar.width; duration: Motion.standardDuration * 5; easing: Motion.standardEasing }
    }
    SequentialAnimation {
        running: bar.running && Motion.reduced
        loops: Animation.Infinite
        NumberAnimation { target: run; property: "opacity"; from: 1; to: 0.35; duration: Motion.fadeDuration * 4 }
        NumberAnimation { target: run; property: "opacity"; from: 0.35; to: 1; duration: Motion.fadeDuration * 4 }
    }
}
