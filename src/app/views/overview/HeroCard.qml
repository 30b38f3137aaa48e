// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// What can safely be got back now: the headline, how the free share would change and what is left
// to review, the three largest safe findings that are ticked, and the way to Cleanup (the button and
// the link both only switch sections).
Card {
    id: card

    required property OverviewModel model
    property QtObject session

    signal openCleanup()

    accent: true
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            // The sentence under the headline wraps before it pushes the button out of a small window.
            ColumnLayout {
                Layout.alignment: Qt.AlignBottom
                Layout.fillWidth: true
                spacing: 0
                CardLabel { text: "You can safely get back"; color: Colors.heroCaption }
                RollingBytes {
                    objectName: "heroHeadline"
                    Layout.topMargin: 2
                    mainText: card.model.heroHeadline
                    mainSize: 44
                    tracking: -1.4
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "heroSubline"
                    visible: text !== ""
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: card.model.heroSubline
                    font.pixelSize: 13
                    color: Colors.secondary
                }
            }
            OverviewMascot {
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: -6
                session: card.session
                size: 84
            }
            ProminentButton {
                objectName: "reviewAndClean"
                Layout.alignment: Qt.AlignBottom
                text: "Review & Clean"
                // The large size of the one action the card expects.
                font.pixelSize: 14
                topPadding: 7
                bottomPadding: 7
                leftPadding: 16
                rightPadding: 16
                onClicked: card.openCleanup()
            }
        }

        // The largest safe findings, under a divider.
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: 1
            color: Colors.cardBorder
        }
        Column {
            objectName: "topFindings"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Repeater {
                model: card.model.topFindings
                delegate: Column {
                    id: entry
                    required property int index
                    required property string name
                    required property string symbol
                    required property string safety
                    required property string sizeText
                    required property var colorValue
                    required property var inkLight
                    width: parent.width
                    Rectangle {
                        visible: entry.index > 0
                        width: parent.width
                        height: 1
                        color: Colors.cardBorder
                        opacity: 0.6
                    }
                    RowLayout {
                        width: parent.width
                        height: 40
                        spacing: 10
                        // The finding's tile: its symbol in its ink on its colour, washed.
                        Item {
                            implicitWidth: 24
                            implicitHeight: 24
                            Accessible.ignored: true
                            Rectangle {
                                anchors.fill: parent
                                radius: 6
                                color: Colors.pair(entry.colorValue, entry.colorValue, Colors.dark)
                                opacity: 0.16
                            }
                            Icon {
                                anchors.centerIn: parent
                                name: entry.symbol
                                size: 12
                                color: Colors.pair(entry.inkLight, entry.colorValue, Colors.dark)
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: entry.name
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Colors.primary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        SafetyChip { safety: entry.safety }
                        Text {
                            textFormat: Text.PlainText
                            Layout.minimumWidth: 64
                            horizontalAlignment: Text.AlignRight
                            text: entry.sizeText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Colors.primary
                        }
                    }
                }
            }
        }

        LinkButton {
            objectName: "seeAll"
            Layout.topMargin: 6
            text: card.model.seeAllText
            fontSize: 12.5
            font.weight: Font.Medium
            onActivated: card.openCleanup()
        }
    }
}
