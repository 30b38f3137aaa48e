// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The strip shown while a long action runs: a spinner, what is being done (the strip adds "…"),
// the action's running figures and a thin bar. `progress` is the ActionProgress of this action
// alone, so another action running at the same time never shows here.
Card {
    id: strip

    property string text: ""
    property ActionProgress progress

    padding: 0
    // One name for as long as it runs (the text names each item as it goes, too fast to be read
    // out); the value comes at a pace a screen reader can follow.
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Cleaning progress"
    Accessible.description: progress ? progress.accessibleValue : ""

    Item {
        width: strip.width
        implicitHeight: column.implicitHeight + 18

        ColumnLayout {
            id: column
            x: 12
            y: 9
            width: parent.width - 24
            spacing: 7

            RowLayout {
                id: row
                spacing: 8
                Layout.fillWidth: true
                BusyIndicator {
                    running: strip.visible
                    padding: 0
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    Accessible.ignored: true
                }
                Text {
                    objectName: "progressText"
                    text: strip.text + "\u2026"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Colors.primary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    // Cut in the middle only when the figures need the room.
                    Layout.preferredWidth: Math.min(implicitWidth, Math.max(0, column.width - 16 - 8 - 8 - 8 - 8 - figures.implicitWidth))
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                Text {
                    id: figures
                    objectName: "progressFigures"
                    text: strip.progress ? strip.progress.figures : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Colors.secondary
                }
            }

            Item {
                id: track
                objectName: "progressTrack"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                implicitHeight: 3
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Colors.diskBar.elseColor
                    opacity: 0.55
                }
                Rectangle {
                    objectName: "progressFill"
                    height: parent.height
                    radius: height / 2
                    width: Math.max(4, track.width * (strip.progress ? strip.progress.fraction : 0))
                    color: Colors.diskBar.freedColor
                    Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                }
            }
        }
    }
}
