// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A headline figure of two runs on one baseline: the main run ("12.3 GB free") bold and rounded,
// the tail ("  of 500 GB") smaller, medium and secondary. A new figure comes in with the numbers'
// motion (a plain fade under Reduce Motion).
Row {
    id: headline

    property string mainText
    property string tailText
    property real mainSize: 24
    property real tailSize: 13
    property real tracking: -0.6
    // With a width to fit, the figure shrinks to fit it, down to 0.8 of its size and no further.
    property real fitWidth: 0

    readonly property real shrink: {
        const natural = mainMetrics.advanceWidth + tailMetrics.advanceWidth
        if (fitWidth <= 0 || natural <= fitWidth) return 1
        return Math.max(0.8, fitWidth / natural)
    }

    TextMetrics { id: mainMetrics; text: headline.mainText; font.pixelSize: headline.mainSize; font.weight: Font.Bold }
    TextMetrics { id: tailMetrics; text: headline.tailText; font.pixelSize: headline.tailSize; font.weight: Font.Medium }

    Accessible.role: Accessible.StaticText
    Accessible.name: mainText + tailText

    Text {
        textFormat: Text.PlainText
        id: main
        text: headline.mainText
        font.pixelSize: Math.round(headline.mainSize * headline.shrink)
        font.weight: Font.Bold
        font.letterSpacing: headline.tracking
        color: Colors.primary
        Accessible.ignored: true
        // The first figure is simply there; later ones arrive.
        property bool shown: false
        Component.onCompleted: shown = true
        onTextChanged: if (shown) arrival.restart()
        NumberAnimation {
            id: arrival
            target: main
            property: "opacity"
            from: 0.35
            to: 1
            duration: Motion.numberDuration
            easing: Motion.numberEasing
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.baseline: main.baseline
        text: headline.tailText
        font.pixelSize: Math.round(headline.tailSize * headline.shrink)
        font.weight: Font.Medium
        color: Colors.secondary
        Accessible.ignored: true
    }
}
