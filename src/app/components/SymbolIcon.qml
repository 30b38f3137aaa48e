// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Shapes
import Quillmoor

// The few symbols the strips and the Trash sheet draw, by the names the screens use:
// "checkmark.circle.fill", "exclamationmark.triangle.fill", "arrow.uturn.backward.circle.fill",
// "xmark", "folder.fill" and "doc.fill". Drawn here rather than taken from the icon theme, so they
// look the same on every desktop and in the test pictures. Hidden from assistive technology: the
// control around a symbol names it.
Item {
    id: icon

    property string name
    property color color: Colors.secondary
    property real size: 14

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    readonly property bool circled: name === "checkmark.circle.fill" || name === "arrow.uturn.backward.circle.fill"

    // Filled circle with a glyph cut out of it.
    Rectangle {
        visible: icon.circled
        anchors.fill: parent
        radius: width / 2
        color: icon.color
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: icon.name === "checkmark.circle.fill" ? 0 : -icon.size * 0.04
            text: icon.name === "checkmark.circle.fill" ? "\u2713" : "\u21B6"
            font.pixelSize: icon.size * (icon.name === "checkmark.circle.fill" ? 0.68 : 0.74)
            font.bold: true
            color: Colors.checkboxGlyph
        }
    }

    // Filled triangle with an exclamation mark.
    Shape {
        visible: icon.name === "exclamationmark.triangle.fill"
        anchors.fill: parent
        layer.enabled: visible
        layer.samples: 4
        ShapePath {
            strokeWidth: 1.5
            strokeColor: icon.color
            fillColor: icon.color
            joinStyle: ShapePath.RoundJoin
            startX: icon.size / 2
            startY: icon.size * 0.08
            PathLine { x: icon.size * 0.96; y: icon.size * 0.9 }
            PathLine { x: icon.size * 0.04; y: icon.size * 0.9 }
            PathLine { x: icon.size / 2; y: icon.size * 0.08 }
        }
        Text {
            x: 0
            width: icon.size
            y: icon.size * 0.26
            horizontalAlignment: Text.AlignHCenter
            text: "!"
            font.pixelSize: icon.size * 0.62
            font.bold: true
            color: Colors.checkboxGlyph
            lineHeightMode: Text.FixedHeight
            lineHeight: icon.size * 0.6
        }
    }

    // A cross of two thin bars.
    Repeater {
        model: icon.name === "xmark" ? [45, -45] : []
        delegate: Rectangle {
            required property int modelData
            anchors.centerIn: parent
            width: icon.size * 0.9
            height: Math.max(1.5, icon.size * 0.13)
            radius: height / 2
            rotation: modelData
            color: icon.color
            antialiasing: true
        }
    }

    // Folder: a tab on top of a body.
    Shape {
        visible: icon.name === "folder.fill"
        anchors.fill: parent
        layer.enabled: visible
        layer.samples: 4
        ShapePath {
            strokeWidth: 0
            strokeColor: icon.color
            fillColor: icon.color
            startX: 0
            startY: icon.size * 0.2
            PathLine { x: icon.size * 0.38; y: icon.size * 0.2 }
            PathLine { x: icon.size * 0.48; y: icon.size * 0.31 }
            PathLine { x: icon.size; y: icon.size * 0.31 }
            PathLine { x: icon.size; y: icon.size * 0.86 }
            PathLine { x: 0; y: icon.size * 0.86 }
            PathLine { x: 0; y: icon.size * 0.2 }
        }
    }

    // Page with a folded corner.
    Shape {
        visible: icon.name === "doc.fill"
        anchors.fill: parent
        layer.enabled: visible
        layer.samples: 4
        ShapePath {
            strokeWidth: 0
            strokeColor: icon.color
            fillColor: icon.color
            startX: icon.size * 0.16
            startY: 0
            PathLine { x: icon.size * 0.6; y: 0 }
            PathLine { x: icon.size * 0.86; y: icon.size * 0.28 }
            PathLine { x: icon.size * 0.86; y: icon.size }
            PathLine { x: icon.size * 0.16; y: icon.size }
            PathLine { x: icon.size * 0.16; y: 0 }
        }
    }
}
