// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The disk's health in one phrase on a coloured capsule ("Healthy", "Getting full", "Almost full ·
// 7% free"); the compact form shows the free percentage alone and names the phrase for
// accessibility.
Rectangle {
    id: pill

    required property DiskCardModel disk
    property bool compact: false

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: disk.healthWarning ? Colors.healthPill.warningFill : Colors.healthPill.healthyFill
    Accessible.role: Accessible.StaticText
    Accessible.name: pill.compact ? disk.compactHealthAccessibleName : disk.healthAccessibleName

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "healthPillText"
        anchors.centerIn: parent
        text: pill.compact ? pill.disk.compactHealthText : pill.disk.healthText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: pill.disk.healthWarning ? Colors.healthPill.warningInk : Colors.healthPill.healthyInk
        Accessible.ignored: true
    }
}
