// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The first scan under way: the space found so far, a bar that only says work goes on, the files
// checked and bytes seen, and what to expect. The raccoon looks on in wonder.
Card {
    id: card

    required property OverviewModel model

    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.alignment: Qt.AlignBottom
                spacing: 0
                CardLabel { objectName: "scanningCaption"; text: card.model.scanningCaption }
                RollingBytes {
                    objectName: "scanningHeadline"
                    Layout.topMargin: 4
                    mainText: card.model.scanningHeadline
                    mainSize: 36
                    tracking: -1.1
                }
            }
            Item { Layout.fillWidth: true }
            MascotView {
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: -8
                size: 64
                mood: MascotModel.Wow
                decorative: true
            }
        }

        BusyBar {
            objectName: "scanningBar"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            Accessible.name: "Scanning"
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                objectName: "filesChecked"
                text: card.model.filesCheckedText
                font.pixelSize: 12
                color: Colors.secondary
            }
            Item { Layout.fillWidth: true }
            Text {
                textFormat: Text.PlainText
                objectName: "soFar"
                text: card.model.soFarText
                font.pixelSize: 12
                color: Colors.secondary
            }
        }

        Text {
            objectName: "scanningHint"
            Layout.fillWidth: true
            Layout.topMargin: 10
            text: "Findings appear as they're found: wallpapers, caches, old projects…"
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Colors.secondary
        }
    }
}
