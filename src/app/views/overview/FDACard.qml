// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The request for Full Disk Access: what stays hidden without it, the three steps, and "Not now".
// This desktop has no settings pane that grants the access, so the button that would open one is
// left out; the card shows only when a test or a developer forces it.
Card {
    id: card

    signal notNow()

    accent: true
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 40
                implicitHeight: 40
                radius: 10
                color: Colors.cardAccentWash
                Accessible.ignored: true
                Icon {
                    anchors.centerIn: parent
                    name: "lock.shield.fill"
                    size: 19
                    color: Colors.accentInk
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "accessTitle"
                    text: "See the full picture"
                    font.pixelSize: 16
                    font.bold: true
                    font.letterSpacing: -0.16
                    color: Colors.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "accessBody"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    textFormat: Text.StyledText
                    text: "Quillmoor is already scanning what it can see. Docker, app containers and your Documents are hidden until you allow <b>Full Disk Access</b>. Quillmoor only reads sizes. It never uploads your files or their names."
                    wrapMode: Text.Wrap
                    lineHeight: 1.15
                    font.pixelSize: 13
                    color: Colors.secondary
                    Accessible.name: "Quillmoor is already scanning what it can see. Docker, app containers and your Documents are hidden until you allow Full Disk Access. Quillmoor only reads sizes. It never uploads your files or their names."
                }
                RowLayout {
                    Layout.topMargin: 12
                    spacing: 8
                    BorderedButton {
                        objectName: "accessNotNow"
                        text: "Not now"
                        onClicked: card.notNow()
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 14
            implicitHeight: 1
            color: Colors.cardBorder
        }

        RowLayout {
            Layout.topMargin: 12
            spacing: 16
            Repeater {
                model: ["1 · Let Quillmoor read your home folder", "2 · Come back — Quillmoor rescans by itself"]
                delegate: Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    text: modelData
                    font.pixelSize: 12
                    color: Colors.primary
                    opacity: 0.8
                }
            }
        }
    }
}
