// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// One insight tile: its caption, a figure and a line when there are any, and up to three rows of
// name and size; content keeps to the top however tall the row of tiles is.
Card {
    id: card

    required property InsightTileModel tile

    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 0

        CardLabel {
            objectName: "tileLabel"
            Layout.fillWidth: true
            text: card.tile.label
        }
        Text {
            textFormat: Text.PlainText
            objectName: "tileValue"
            visible: card.tile.value !== ""
            Layout.topMargin: 6
            text: card.tile.value
            font.pixelSize: 20
            font.bold: true
            font.letterSpacing: -0.4
            color: Colors.primary
        }
        Text {
            textFormat: Text.PlainText
            objectName: "tileSub"
            visible: card.tile.sub !== ""
            Layout.fillWidth: true
            Layout.topMargin: card.tile.value !== "" ? 2 : 8
            text: card.tile.sub
            font.pixelSize: 12
            color: Colors.secondary
            elide: Text.ElideRight
        }
        // No history old enough to compare with yet.
        Text {
            objectName: "tileWaiting"
            visible: card.tile.waiting
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Check back in a week"
            font.pixelSize: 13
            color: Colors.secondary
            wrapMode: Text.Wrap
        }
        Text {
            visible: card.tile.waiting
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: "Quillmoor compares each scan with one from a week before."
            font.pixelSize: 12
            color: Colors.tertiary
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            objectName: "tileRows"
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 0
            Repeater {
                model: card.tile.rows
                delegate: TileRow {
                    required property string name
                    required property string value
                    Layout.fillWidth: true
                    nameText: name
                    valueText: value
                }
            }
        }
    }
}
