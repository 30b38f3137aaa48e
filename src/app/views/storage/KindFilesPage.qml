// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The large files of one Documents group: a banner saying only files over 100 MB are listed, then
// the files (kind symbol, name, folder, a reveal button shown on hover, size) or an empty state.
// Each row also reveals its file from its context menu and as an accessibility action; a reveal
// that showed nothing is said in the strip under the list, which stays in view however far the
// list is scrolled.
Item {
    id: page

    property alias session: vm.session
    property alias group: vm.group
    readonly property string title: vm.title
    // Pushed, the page takes the keyboard: a screen reader names it by its title.
    Accessible.name: title

    KindFilesModel { id: vm }

    ScrollView {
        id: scroll
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: revealStrip.visible ? revealStrip.top : parent.bottom
        anchors.bottomMargin: revealStrip.visible ? 10 : 0
        contentWidth: availableWidth
        contentHeight: column.implicitHeight + 40
        clip: true

        ColumnLayout {
            id: column
            x: Math.max(20, (scroll.availableWidth - width) / 2)
            width: Math.min(scroll.availableWidth - 40, 980)
            y: 20
            spacing: 10

            InfoBanner {
                objectName: "filesBanner"
                vertical: 8
                RowLayout {
                    spacing: 6
                    SymbolIcon {
                        name: "info.circle"
                        size: 12
                        color: Colors.infoInk
                    }
                    Label {
                        text: "Showing files over 100 MB"
                        font.pixelSize: 12
                    }
                }
            }

            Card {
                objectName: "filesCard"
                visible: vm.files.count > 0
                padding: 0
                Column {
                    id: list
                    x: 10
                    y: 2
                    width: parent.width - 20
                    bottomPadding: 4
                    Repeater {
                        model: vm.files
                        delegate: Column {
                            id: entry
                            required property int index
                            required property string key
                            required property string name
                            required property string folder
                            required property string sizeText
                            required property string symbol
                            width: list.width
                            Rectangle {
                                visible: entry.index > 0
                                width: parent.width
                                height: 1
                                color: Colors.cardBorder
                                opacity: 0.6
                            }
                            KindFileRow {
                                objectName: "file_" + entry.index
                                width: parent.width
                                name: entry.name
                                folder: entry.folder
                                sizeText: entry.sizeText
                                symbol: entry.symbol
                                onRevealRequested: vm.reveal(entry.key)
                            }
                        }
                    }
                }
            }

            // Empty state.
            ColumnLayout {
                objectName: "filesEmpty"
                visible: vm.files.count === 0
                Layout.fillWidth: true
                Layout.topMargin: 40
                spacing: 8
                SymbolIcon {
                    name: vm.symbol
                    size: 30
                    color: Colors.tertiary
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    text: "No files over 100 MB"
                    color: Colors.primary
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    text: "Smaller files still count toward the total."
                    color: Colors.secondary
                    font.pixelSize: 13
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }

    RevealStrip {
        id: revealStrip
        objectName: "filesRevealStrip"
        notice: vm.revealNotice
        x: column.x
        width: column.width
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }
}
