// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The root page of Storage: used, total and free with the health pill, the bar of disk parts,
// and the card of categories (with the Documents breakdown under its row when open), or a
// measuring card until the first snapshot.
ScrollView {
    id: page

    property alias session: vm.session
    property var colorOf
    readonly property string title: "Storage"
    // Pushed, the page takes the keyboard: a screen reader names it by its title.
    Accessible.name: title
    signal sectionRequested(int section)
    signal pageRequested(string route, string group)

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 40
    clip: true

    StorageCategoriesModel {
        id: vm
        onSectionRequested: (section) => page.sectionRequested(section)
        onPageRequested: (route, group) => page.pageRequested(route, group)
    }

    ColumnLayout {
        id: column
        x: Math.max(20, (page.availableWidth - width) / 2)
        width: Math.min(page.availableWidth - 40, 980)
        y: 20
        spacing: 12

        // Header: used, then the total and the free bytes, with the health pill at the end.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                spacing: 2
                Text {
                    text: "Used"
                    color: Colors.secondary
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Row {
                    objectName: "usedLine"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Used " + vm.usedText + vm.usedTail
                    Text {
                        textFormat: Text.PlainText
                        id: usedFigure
                        objectName: "usedText"
                        text: vm.usedText
                        color: Colors.primary
                        font.pixelSize: 30
                        font.weight: Font.Bold
                        font.letterSpacing: -0.8
                        Accessible.ignored: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "usedTail"
                        anchors.baseline: usedFigure.baseline
                        text: vm.usedTail
                        color: Colors.secondary
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        Accessible.ignored: true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            HealthPill {
                objectName: "storageHealth"
                disk: vm.disk
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 6
            }
        }

        PartsBar {
            objectName: "storageBar"
            parts: vm.disk.parts
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            Layout.bottomMargin: 4
        }

        Card {
            objectName: "measuringCard"
            visible: !vm.measured
            padding: 14
            RowLayout {
                spacing: 8
                BusyIndicator {
                    running: !vm.measured
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
                Text {
                    text: "Measuring your disk\u2026"
                    color: Colors.secondary
                    font.pixelSize: 13
                }
            }
        }

        Card {
            objectName: "categoryCard"
            visible: vm.measured
            padding: 0
            Column {
                id: rows
                x: 10
                y: 4
                width: parent.width - 20
                bottomPadding: 8

                Repeater {
                    model: vm.categories
                    delegate: Column {
                        id: entry
                        required property int index
                        required property string key
                        required property string name
                        required property string detail
                        required property string color
                        required property string sizeText
                        required property bool about
                        required property real fill
                        required property string kind
                        required property string note
                        required property bool holdsBreakdown
                        width: rows.width

                        Rectangle {
                            visible: entry.index > 0
                            width: parent.width
                            height: 1
                            color: Colors.cardBorder
                            opacity: 0.6
                        }
                        CategoryRow {
                            objectName: "category_" + entry.key
                            width: parent.width
                            name: entry.name
                            detail: entry.detail
                            swatchColor: page.colorOf(entry.color)
                            sizeText: entry.sizeText
                            about: entry.about
                            fill: entry.fill
                            kind: entry.kind
                            note: entry.note
                            open: entry.holdsBreakdown && vm.documentsOpen
                            onActivated: vm.activate(entry.key)
                        }
                        // The Documents breakdown, in place under its row.
                        Column {
                            objectName: "breakdown"
                            width: parent.width
                            visible: entry.holdsBreakdown && (vm.documentsOpen || opacity > 0)
                            opacity: entry.holdsBreakdown && vm.documentsOpen ? 1 : 0
                            transform: Translate { y: vm.documentsOpen || Motion.reduced ? 0 : -6 }
                            Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                            Repeater {
                                model: entry.holdsBreakdown ? vm.breakdown : null
                                delegate: KindRow {
                                    required property string key
                                    objectName: "group_" + key
                                    width: rows.width
                                    onActivated: vm.openGroup(key)
                                }
                            }
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 8 }
    }
}
