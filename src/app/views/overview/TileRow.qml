// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// A tile's line: a name shortened in the middle when too long, and its size.
RowLayout {
    id: row

    property string nameText
    property string valueText

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: nameText + ", " + valueText

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        text: Format.name(row.nameText)
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 13
        color: Colors.primary
        Accessible.ignored: true
    }
    Text {
        textFormat: Text.PlainText
        text: row.valueText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Colors.primary
        Accessible.ignored: true
    }
}
