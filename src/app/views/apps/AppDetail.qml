// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The selected app beside the list: icon, name, version and last opened, its total, the bytes of
// its bundle and of each kind of data it keeps, a note while it runs, and its two actions. The
// view model decides everything; the buttons only ask it.
Card {
    id: pane

    property AppsPageModel vm

    padding: 16
    // A fixed width: a card sized by its content would follow the width it is given.
    implicitWidth: 300
    Layout.fillWidth: false

    ColumnLayout {
        width: pane.width - 32
        spacing: 0

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            AppIcon {
                path: pane.vm.detailIcon
                size: 44
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: Format.name(pane.vm.detailName)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.bold: true
                    font.letterSpacing: -0.2
                    color: Colors.primary
                }
                Text {
                    objectName: "detailSubtitle"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: pane.vm.detailSubtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Colors.secondary
                }
            }
        }

        RowLayout {
            Layout.topMargin: 14
            Layout.bottomMargin: 6
            spacing: 5
            Text {
                textFormat: Text.PlainText
                objectName: "detailTotal"
                text: pane.vm.detailTotal
                font.pixelSize: 26
                font.bold: true
                font.letterSpacing: -0.6
                color: Colors.primary
                Layout.alignment: Qt.AlignBaseline
            }
            Text {
                textFormat: Text.PlainText
                text: pane.vm.detailTotalCaption
                visible: text.length > 0
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Colors.secondary
                Layout.alignment: Qt.AlignBaseline
            }
        }

        BreakdownRow {
            Layout.fillWidth: true
            label: "App"
            value: pane.vm.detailAppBytes
        }
        Repeater {
            model: pane.vm.breakdown
            delegate: BreakdownRow {
                required property var model
                Layout.fillWidth: true
                label: model.label
                value: model.value
                help: model.help
            }
        }

        RowLayout {
            objectName: "quitNote"
            visible: pane.vm.quitNote !== ""
            Layout.topMargin: 10
            spacing: 6
            Icon {
                name: "exclamationmark.circle.fill"
                color: Colors.warningOrange
                size: 13
            }
            Text {
                Layout.fillWidth: true
                text: pane.vm.quitNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Colors.secondary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            spacing: 8
            BorderedButton {
                objectName: "clearCaches"
                visible: pane.vm.clearCachesText !== ""
                Layout.fillWidth: true
                text: pane.vm.clearCachesText
                help: pane.vm.clearCachesHelp
                enabled: !pane.vm.running && !pane.vm.busy
                onClicked: pane.vm.requestClearCaches()
            }
            RowLayout {
                objectName: "cachesHeld"
                visible: pane.vm.cachesHeldText !== ""
                Layout.fillWidth: true
                spacing: 6
                Icon {
                    name: "lock.fill"
                    color: Colors.secondary
                    size: 12
                }
                Text {
                    Layout.fillWidth: true
                    text: pane.vm.cachesHeldText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Colors.secondary
                }
            }
            Row {
                objectName: "systemApp"
                visible: pane.vm.isSystemApp
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                spacing: 6
                HoverHandler { id: systemHover }
                AppToolTip { shown: systemHover.hovered; text: pane.vm.systemHelp }
                Accessible.role: Accessible.StaticText
                Accessible.name: pane.vm.systemText
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.fill"
                    color: Colors.secondary
                    size: 12
                }
                Text {
                    text: pane.vm.systemText
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Colors.secondary
                }
            }
            ProminentButton {
                objectName: "uninstall"
                visible: !pane.vm.isSystemApp
                Layout.fillWidth: true
                destructive: true
                text: pane.vm.uninstallText
                shortText: pane.vm.uninstallShortText
                enabled: !pane.vm.running && !pane.vm.busy
                onClicked: pane.vm.requestUninstall()
            }
        }
    }

    component BreakdownRow: Item {
        id: line
        property string label
        property string value     // "" when nothing of it was measured
        property string help: ""
        implicitHeight: 29
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ", " + (value !== "" ? value : "Not readable")
        HoverHandler { id: lineHover }
        AppToolTip { shown: lineHover.hovered && line.help !== ""; text: line.help }
        RowLayout {
            anchors.fill: parent
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: line.label
                elide: Text.ElideRight
                font.pixelSize: 13
                color: Colors.primary
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                text: line.value !== "" ? line.value : "Not readable"
                font.pixelSize: line.value !== "" ? 13 : 12
                font.weight: line.value !== "" ? Font.DemiBold : Font.Normal
                color: line.value !== "" ? Colors.primary : Colors.secondary
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Colors.cardBorder
            opacity: 0.6
        }
    }
}
