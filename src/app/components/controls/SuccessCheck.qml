// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Shapes
import Quillmoor

// The green tick in its round tile that marks work done. When `shown` turns true it grows in from
// `fromScale` and fades in with the result's motion; under Reduce Motion it only fades in.
Rectangle {
    id: check

    property bool shown: false
    property real size: 52
    property real glyphSize: 24
    property real fromScale: 0.4

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Colors.doneView.tickBackground
    opacity: shown ? 1 : 0
    scale: shown || Motion.reduced ? 1 : fromScale
    Accessible.ignored: true
    Behavior on opacity { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
    Behavior on scale { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }

    Shape {
        anchors.centerIn: parent
        width: check.glyphSize
        height: check.glyphSize
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Colors.doneView.tickInk
            strokeWidth: check.glyphSize * 0.15
            fillColor: Colors.clear
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: check.glyphSize * 0.12
            startY: check.glyphSize * 0.54
            PathLine { x: check.glyphSize * 0.40; y: check.glyphSize * 0.80 }
            PathLine { x: check.glyphSize * 0.88; y: check.glyphSize * 0.22 }
        }
    }
}
