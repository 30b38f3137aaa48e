// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A proportional bar of disk parts: each part's share of the bar (2-point gaps between them),
// rounded only at its outer ends, resizing with the screen's standard motion. One accessible
// element naming every part and its size.
PartsBarShape {
    implicitWidth: 200
    implicitHeight: 16
    radius: 5
    Accessible.role: Accessible.Graphic
    Accessible.name: parts ? parts.accessibleText : ""
}
