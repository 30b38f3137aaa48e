// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Quillmoor

// The look every card shares: rounded corners (12), a white (light) or faint white (dark) fill, a
// faint border, and, for the accent cards, an accent wash fading out towards the middle with an
// accent border. The content is padded by `padding` and stretched to the card's width, leading-aligned.
Item {
    id: card

    property bool accent: false
    property real padding: 16
    default property alias content: body.data

    readonly property real radius: 12

    Layout.fillWidth: true
    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: Colors.cardFill
    }

    // The wash runs from the top-leading corner to the point (0.6, 0.6) of the card.
    Shape {
        anchors.fill: parent
        visible: card.accent
        layer.enabled: card.accent
        layer.samples: 4
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: card.width * 0.6
                y2: card.height * 0.6
                GradientStop { position: 0; color: Colors.cardAccentWash }
                GradientStop { position: 1; color: Colors.clear }
            }
            startX: card.radius
            startY: 0
            PathLine { x: card.width - card.radius; y: 0 }
            PathArc { x: card.width; y: card.radius; radiusX: card.radius; radiusY: card.radius }
            PathLine { x: card.width; y: card.height - card.radius }
            PathArc { x: card.width - card.radius; y: card.height; radiusX: card.radius; radiusY: card.radius }
            PathLine { x: card.radius; y: card.height }
            PathArc { x: 0; y: card.height - card.radius; radiusX: card.radius; radiusY: card.radius }
            PathLine { x: 0; y: card.radius }
            PathArc { x: card.radius; y: 0; radiusX: card.radius; radiusY: card.radius }
        }
    }

    Item {
        id: body
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        height: card.height - 2 * card.padding
    }

    // Drawn over the content, inside the edge.
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: Colors.clear
        border.width: 1
        border.color: card.accent ? Colors.cardAccentBorder : Colors.cardBorder
    }
}
