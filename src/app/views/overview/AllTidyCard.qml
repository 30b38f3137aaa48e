// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// Nothing safe is ticked to clean: all tidy, what was freed today (the badge bounces when that
// changes, never under Reduce Motion), the free share as a bar with its figures, and what is left
// to review with the way to Cleanup.
Card {
    id: card

    required property OverviewModel model
    property QtObject session

    signal openCleanup()

    padding: 16

    Connections {
        target: card.model
        function onBouncesChanged() {
            if (!Motion.reduced) bounce.restart()
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                id: badge
                objectName: "tidyBadge"
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: Colors.overview.tidyBadgeFill
                Accessible.ignored: true
                Icon {
                    id: tick
                    anchors.centerIn: parent
                    name: "checkmark"
                    size: 20
                    color: Colors.overview.tidyBadgeInk
                }
                SequentialAnimation {
                    id: bounce
                    NumberAnimation { target: tick; property: "scale"; to: 1.25; duration: Motion.hoverDuration; easing: Motion.hoverEasing }
                    NumberAnimation { target: tick; property: "scale"; to: 1; duration: Motion.resultDuration; easing: Motion.resultEasing }
                }
            }

            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "tidyTitle"
                    text: "All tidy"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Colors.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Row {
                    objectName: "tidyLine"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: card.model.freedText === "" ? "Nothing safe to clean right now"
                                     : "You got back " + card.model.freedText + " today"
                    Text {
                        textFormat: Text.PlainText
                        text: card.model.freedText === "" ? "Nothing safe to clean right now" : "You got back "
                        font.pixelSize: 13
                        color: Colors.secondary
                        Accessible.ignored: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: card.model.freedText !== ""
                        text: card.model.freedText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Colors.primary
                        Accessible.ignored: true
                    }
                    Text {
                        visible: card.model.freedText !== ""
                        text: " today"
                        font.pixelSize: 13
                        color: Colors.secondary
                        Accessible.ignored: true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            OverviewMascot {
                Layout.topMargin: -10
                Layout.bottomMargin: -10
                session: card.session
                size: 64
            }
        }

        // The free share: used space, a 2 px gap, then free space in green.
        Item {
            objectName: "tidyBar"
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.bottomMargin: 6
            implicitHeight: 10
            Accessible.role: Accessible.ProgressBar
            Accessible.name: card.model.freeNowText
            readonly property real freeWidth: width * card.model.freeFraction
            Rectangle {
                objectName: "tidyUsed"
                height: parent.height
                width: Math.max(0, parent.width - parent.freeWidth - (parent.freeWidth > 0 ? 2 : 0))
                radius: 4
                color: Colors.diskCard.used
                Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
            }
            Rectangle {
                objectName: "tidyFree"
                anchors.right: parent.right
                height: parent.height
                width: parent.freeWidth
                radius: 4
                color: Colors.overview.green
                Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                objectName: "freeNow"
                text: card.model.freeNowText
                font.pixelSize: 12
                color: Colors.secondary
            }
            Item { Layout.fillWidth: true }
            Text {
                textFormat: Text.PlainText
                objectName: "freeWas"
                visible: text !== ""
                text: card.model.wasText
                font.pixelSize: 12
                color: Colors.secondary
            }
        }

        RowLayout {
            objectName: "nextToReview"
            visible: card.model.reviewText !== ""
            Layout.topMargin: 10
            spacing: 4
            Row {
                objectName: "nextText"
                Accessible.role: Accessible.StaticText
                Accessible.name: "Next: " + card.model.reviewText + " to review" + card.model.reviewNames
                Text {
                    text: "Next: "
                    font.pixelSize: 13
                    color: Colors.secondary
                    Accessible.ignored: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: card.model.reviewText + " to review"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colors.primary
                    Accessible.ignored: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: card.model.reviewNames
                    font.pixelSize: 13
                    color: Colors.secondary
                    Accessible.ignored: true
                }
            }
            Text {
                text: "·"
                font.pixelSize: 13
                color: Colors.secondary
            }
            LinkButton {
                objectName: "showMe"
                text: "Show me"
                fontSize: 12.5
                onActivated: card.openCleanup()
            }
        }
    }
}
