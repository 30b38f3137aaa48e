// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A card's caption: the text in capitals, 11 px semibold with a little tracking, in `color`
// (secondary text unless the caller gives one). The text is shown as given, never translated.
Text {
    color: Colors.secondary
    font.pixelSize: 11
    font.weight: Font.DemiBold
    font.letterSpacing: 0.55
    font.capitalization: Font.AllUppercase
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
