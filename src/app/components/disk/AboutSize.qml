// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// An approximate size: a small secondary "about" before the byte count, semibold with tabular
// figures, at its natural width (never shortened).
Text {
    id: about

    property string sizeText
    property real size: 13

    textFormat: Text.StyledText
    text: "<span style=\"font-size:" + Math.round(size - 2) + "px; font-weight:normal; color:"
          + Colors.secondary + "\">about</span> " + sizeText
    color: Colors.primary
    font.pixelSize: Math.round(size)
    font.weight: Font.DemiBold
    Accessible.role: Accessible.StaticText
    Accessible.name: "about " + sizeText
}
