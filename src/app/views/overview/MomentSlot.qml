// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// One of the overview's main cards in its place: made while shown or fading, coming and going with
// a fade, and (unless `scales` is off, or under Reduce Motion) a scale from 0.98.
Loader {
    id: slot

    property bool shown: false
    property bool scales: true

    width: parent ? parent.width : 0
    height: item ? item.implicitHeight : 0
    active: shown || opacity > 0
    visible: opacity > 0
    opacity: shown ? 1 : 0
    scale: shown || !scales || Motion.reduced ? 1 : 0.98
    Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
    Behavior on scale { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
}
