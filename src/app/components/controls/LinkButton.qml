// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A button drawn as a link: accent text, underlined under the pointer or the keyboard focus,
// reached with Tab and pressed with Space or Return. It comes and goes with a fade as `shownWhen`
// changes, keeping out of the layout while hidden.
Text {
    id: link

    property bool shownWhen: true
    property real fontSize: 12
    property string help: ""

    signal activated()

    visible: opacity > 0
    opacity: shownWhen ? 1 : 0
    enabled: shownWhen
    font.pixelSize: Math.round(fontSize)
    color: Colors.accentInk
    font.underline: area.containsMouse || activeFocus
    activeFocusOnTab: shownWhen
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.description: help
    Accessible.onPressAction: link.activated()
    Keys.onSpacePressed: link.activated()
    Keys.onReturnPressed: link.activated()
    AppToolTip { shown: area.containsMouse && help !== ""; text: help }
    Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }

    FocusRing {
        anchors.fill: parent
        innerRadius: 3
        shown: link.activeFocus
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}
