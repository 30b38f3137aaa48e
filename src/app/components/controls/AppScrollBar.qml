// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// The vertical scroll bar of a list or sheet: never drawn while everything fits (a bar as long as
// its track reads as a track with nothing to scroll); while something is out of view, shown all
// the time when `persistent`, else while scrolling or hovered.
ScrollBar {
    property bool persistent: false
    policy: size >= 1.0 ? ScrollBar.AlwaysOff : persistent ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
}
