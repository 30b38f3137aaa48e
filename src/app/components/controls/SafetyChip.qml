// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The small capsule naming a finding's safety: "Safe", "Review" or "Keep".
Rectangle {
    id: chip

    property string safety: "safe"   // "safe", "review" or "keep"

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: safety === "safe" ? Colors.doneView.tickBackground
                             : safety === "review" ? Colors.cautionTint : Colors.keepTint
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        text: chip.safety === "safe" ? "Safe" : chip.safety === "review" ? "Review" : "Keep"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: chip.safety === "safe" ? Colors.doneView.tickInk
                                      : chip.safety === "review" ? Colors.reviewInk : Colors.keepInk
    }
}
