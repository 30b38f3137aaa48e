// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The legend of a parts bar: a swatch, the label and the size (semibold, "about " for estimates)
// per part, wrapping onto a new row only when the next item does not fit.
FlowLayout {
    id: legend

    required property DiskPartsModel parts

    hSpacing: 16
    vSpacing: 6

    Repeater {
        model: legend.parts
        delegate: Row {
            required property string label
            required property string legendSize
            required property string fill
            required property string color
            spacing: 5
            PartSwatch {
                width: 9
                height: 9
                radius: 2
                fill: parent.fill
                color: parent.color
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.StyledText
                text: Format.escaped(parent.label) + " <b><font color=\"" + Colors.primary + "\">" + parent.legendSize + "</font></b>"
                font.pixelSize: 12
                color: Colors.secondary
                Accessible.name: parent.label + " " + parent.legendSize
            }
        }
    }
}
