// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A colour square of the storage pages: 12 × 12 with corners of 3, filled with `color`; a faint
// border inside its edge when `bordered` (for a colour close to the background). Decorative.
Rectangle {
    property bool bordered: false

    implicitWidth: 12
    implicitHeight: 12
    radius: 3
    border.width: bordered ? 1 : 0
    border.color: Colors.cardBorder
    Accessible.ignored: true
}
