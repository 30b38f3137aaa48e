// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The overview section: on one scrolling page, the Full Disk Access card (only while it is due),
// the disk card, the main card of the moment (the first scan's progress, what can safely be got
// back, or all tidy), and once a scan is known the insight tiles and the footer. Every figure
// comes from the view model over `session`; the cards' buttons ask `navigation` for a section.
FocusScope {
    id: screen

    property QtObject session
    property Navigation navigation
    readonly property alias model: vm

    implicitWidth: 760
    implicitHeight: 720

    function openCleanup() {
        if (screen.navigation) screen.navigation.show(Navigation.Cleanup)
    }

    OverviewModel {
        id: vm
        session: screen.session
        access: screen.navigation ? screen.navigation.access : Navigation.AccessUnknown
    }

    // Phase changes seen while the overview is up are what the raccoon remembers.
    MascotMomentsFeed { session: screen.session }

    Rectangle { anchors.fill: parent; color: Colors.windowBackground }

    Flickable {
        id: scroller
        objectName: "overviewScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded; minimumSize: 0.1 }

        Column {
            id: page
            y: 20
            width: Math.min(980, scroller.width - 40)
            x: (scroller.width - width) / 2

            // The access card slides in from 8 px above; its room opens with it.
            Item {
                id: accessSlot
                objectName: "accessSlot"
                readonly property bool shown: screen.navigation !== null && screen.navigation.accessCard
                width: page.width
                height: shown ? accessCard.implicitHeight + 14 : 0
                visible: height > 0 || accessCard.opacity > 0
                Behavior on height { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                FDACard {
                    id: accessCard
                    objectName: "accessCard"
                    width: parent.width
                    opacity: accessSlot.shown ? 1 : 0
                    transform: Translate { y: accessSlot.shown || Motion.reduced ? 0 : -8 }
                    Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                    onNotNow: if (screen.navigation) screen.navigation.dismissAccessCard()
                }
            }

            DiskCard {
                objectName: "diskCard"
                width: page.width
                disk: vm.disk
                volume: vm.volume
            }

            Item { width: 1; height: 14 }

            // The main card of the moment; the room follows the card that shows.
            Item {
                id: mainSlot
                objectName: "mainSlot"
                width: page.width
                height: vm.moment === OverviewModel.Scanning ? scanningSlot.height
                        : vm.moment === OverviewModel.Ready ? heroSlot.height : tidySlot.height
                Behavior on height { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }

                MomentSlot {
                    id: scanningSlot
                    objectName: "scanningSlot"
                    shown: vm.moment === OverviewModel.Scanning
                    scales: false
                    sourceComponent: ScanningCard { objectName: "scanningCard"; model: vm }
                }
                MomentSlot {
                    id: heroSlot
                    objectName: "heroSlot"
                    shown: vm.moment === OverviewModel.Ready
                    sourceComponent: HeroCard {
                        objectName: "heroCard"
                        model: vm
                        session: screen.session
                        onOpenCleanup: screen.openCleanup()
                    }
                }
                MomentSlot {
                    id: tidySlot
                    objectName: "tidySlot"
                    shown: vm.moment === OverviewModel.Tidy
                    sourceComponent: AllTidyCard {
                        objectName: "allTidyCard"
                        model: vm
                        session: screen.session
                        onOpenCleanup: screen.openCleanup()
                    }
                }
            }

            // Once a scan is known: the tiles (rising 8 px into place) and the footer.
            Item {
                id: insightSlot
                objectName: "insightSlot"
                readonly property bool shown: vm.moment !== OverviewModel.Scanning
                width: page.width
                height: shown ? insights.implicitHeight + 14 : 0
                visible: height > 0 || insights.opacity > 0
                Behavior on height { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                Column {
                    id: insights
                    y: 14
                    width: parent.width
                    spacing: 14
                    opacity: insightSlot.shown ? 1 : 0
                    transform: Translate { y: insightSlot.shown || Motion.reduced ? 0 : 8 }
                    Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }

                    InsightTiles {
                        objectName: "insightTiles"
                        width: parent.width
                        model: vm
                    }

                    Row {
                        objectName: "footer"
                        x: 2
                        spacing: 6
                        Rectangle {
                            objectName: "footerDot"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 7
                            height: 7
                            radius: 3.5
                            color: vm.footerAccessOn ? Colors.overview.green : Colors.warningOrange
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "footerText"
                            text: vm.footerText
                            font.pixelSize: 12
                            color: Colors.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }
    }
}
