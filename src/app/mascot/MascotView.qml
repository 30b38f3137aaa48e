// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The raccoon filling a `size` by `size` square in `mood` (a MascotModel mood). Its eyes follow the
// pointer over the window while it idles; a click inside the centred circle (0.64 x size) shows a
// short reaction and squashes it on its feet.
Item {
    id: view

    property real size: 40
    property int mood: MascotModel.Idle
    // True hides it from accessibility (it sits beside words that already say it all).
    property bool decorative: false
    readonly property int shownMood: model.shownMood

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Accessible.role: Accessible.Graphic
    Accessible.name: model.accessibleName
    Accessible.ignored: view.decorative

    MascotModel {
        id: model
        objectName: "mascotModel"
        item: view
        mood: view.mood
        reduceMotion: Motion.reduced
        active: view.Window.active
    }

    Image {
        id: sprite
        objectName: "mascotSprite"
        anchors.fill: parent
        source: model.source
        sourceSize.width: Math.ceil(view.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(view.size * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        transform: Scale {
            id: squash
            origin.x: view.width / 2
            origin.y: view.height
        }
    }

    ParallelAnimation {
        id: squashAnimation
        SequentialAnimation {
            NumberAnimation { target: squash; property: "xScale"; to: 1.07; duration: Motion.squashPressDuration; easing: Motion.squashPressEasing }
            NumberAnimation { target: squash; property: "xScale"; to: 1; duration: Motion.squashDuration; easing: Motion.squashEasing }
        }
        SequentialAnimation {
            NumberAnimation { target: squash; property: "yScale"; to: 0.9; duration: Motion.squashPressDuration; easing: Motion.squashPressEasing }
            NumberAnimation { target: squash; property: "yScale"; to: 1; duration: Motion.squashDuration; easing: Motion.squashEasing }
        }
    }

    Connections {
        target: model
        function onPokesChanged() { squashAnimation.restart() }
    }

    MouseArea {
        objectName: "mascotClickArea"
        anchors.fill: parent
        // Clicks near the corners fall through to what lies beneath.
        containmentMask: model
        onClicked: model.pokeNow()
    }
}
