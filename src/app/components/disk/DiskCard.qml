// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The startup disk at a glance: the volume's name, free of total space, the health pill, the
// parts bar and its legend, in the common card look.
Card {
    id: card

    required property DiskCardModel disk
    property string volume: ""

    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                CardLabel { objectName: "diskCardVolume"; text: card.volume }
                RollingBytes {
                    objectName: "diskCardHeadline"
                    mainText: card.disk.freeText
                    tailText: card.disk.totalText
                    mainSize: 30
                    tailSize: 14
                    tracking: -0.8
                }
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
            HealthPill {
                objectName: "diskCardHealth"
                disk: card.disk
                Layout.alignment: Qt.AlignTop
            }
        }
        PartsBar {
            objectName: "diskCardBar"
            parts: card.disk.parts
            Layout.fillWidth: true
            Layout.preferredHeight: 16
        }
        DiskLegend {
            objectName: "diskCardLegend"
            parts: card.disk.parts
            Layout.fillWidth: true
        }
    }
}
