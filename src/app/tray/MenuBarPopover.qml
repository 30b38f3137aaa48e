// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The tray popover: the disk at a glance, what can safely be got back, what grew this week, the
// last scan, and the way into the app. Everything it shows comes from its model.
Pane {
    id: popover

    required property PopoverModel model

    width: 300
    padding: 14
    font.pixelSize: 13
    palette.window: Colors.windowBackground
    palette.windowText: Colors.primary
    palette.buttonText: Colors.accentInk
    background: Rectangle {
        color: Colors.windowBackground
        border.width: 1
        border.color: Colors.windowEdge
    }

    // Fresh figures when it first comes on screen; the window asks again on every showing.
    Component.onCompleted: model.opened()

    // The footer's borderless buttons, in the accent colour.
    component FooterButton: PlainButton {
        link: true
        font.weight: Font.Medium
    }

    component ValueRow: RowLayout {
        property alias label: rowLabel.text
        property alias value: rowValue.text
        property alias valueColor: rowValue.color
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: rowLabel.text + " " + rowValue.text
        Label { id: rowLabel; color: Colors.secondary; Accessible.ignored: true }
        Item { Layout.preferredWidth: 8 }
        Label {
            id: rowValue
            font.weight: Font.DemiBold
            color: Colors.primary
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Accessible.ignored: true
        }
    }

    ColumnLayout {
        width: popover.availableWidth
        spacing: 0

        // The disk card.
        ColumnLayout {
            objectName: "popoverDisk"
            visible: popover.model.hasDisk
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                CardLabel { objectName: "popoverVolume"; text: popover.model.volume }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                HealthPill { objectName: "popoverHealth"; disk: popover.model.disk; compact: true }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    spacing: 10
                    RollingBytes {
                        objectName: "popoverHeadline"
                        mainText: popover.model.disk.freeText
                        tailText: popover.model.disk.totalText
                        mainSize: 24
                        tailSize: 13
                        tracking: -0.6
                        fitWidth: popover.availableWidth - 46
                        // Past its smallest size the figure is cut rather than pushing the card wider.
                        clip: true
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.maximumWidth: fitWidth
                    }
                    PartsBar {
                        objectName: "popoverBar"
                        parts: popover.model.disk.parts
                        Layout.fillWidth: true
                        Layout.preferredHeight: 10
                    }
                }
                MascotView {
                    objectName: "popoverMascot"
                    size: 40
                    mood: popover.model.mascotMood
                    decorative: true
                    // Reaching 4 below the row.
                    Layout.bottomMargin: -4
                    Layout.alignment: Qt.AlignBottom
                }
            }
        }

        // What the current selection can get back.
        Rectangle {
            objectName: "popoverGetBack"
            visible: popover.model.showGetBack
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            implicitHeight: getBackRow.implicitHeight + 20
            radius: 9
            color: Colors.popoverCardFill
            border.width: 1
            border.color: Colors.popoverCardBorder
            RowLayout {
                id: getBackRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                ColumnLayout {
                    spacing: 1
                    Label { text: "You can safely get back"; font.pixelSize: 12; color: Colors.secondary }
                    RollingBytes {
                        objectName: "popoverGetBackBytes"
                        mainText: popover.model.getBackText
                        mainSize: 20
                        tracking: -0.4
                    }
                }
                Item { Layout.fillWidth: true }
                ProminentButton {
                    objectName: "popoverReview"
                    text: "Review…"
                    compact: true
                    onClicked: popover.model.review()
                }
            }
        }

        ValueRow {
            objectName: "popoverGrowth"
            visible: popover.model.showGrowth
            label: "Grew this week"
            value: popover.model.growthText
            valueColor: Colors.growthInk
        }
        ValueRow {
            objectName: "popoverLastScan"
            label: "Last scan"
            value: popover.model.lastScanText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 10
            implicitHeight: 1
            color: Colors.cardBorder
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            FooterButton {
                objectName: "popoverOpen"
                text: "Open Quillmoor"
                onClicked: popover.model.openMain()
            }
            Item { Layout.fillWidth: true }
            FooterButton {
                objectName: "popoverScan"
                text: "Scan now"
                enabled: popover.model.scanEnabled
                onClicked: popover.model.scanNow()
            }
            PlainButton {
                objectName: "popoverSettings"
                symbol: "gearshape"
                help: "Settings"
                onClicked: popover.model.openSettings()
            }
        }
    }
}
