// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// System Data piece by piece: its total and how much is explained, a bar of the pieces, and one
// row per piece with its detail, its link and its size. The unexplained remainder's "Why?" opens
// a popover that says what Quillmoor cannot look inside. Empty until storage has been measured.
ScrollView {
    id: page

    property alias session: vm.session
    property var colorOf
    readonly property string title: "System Data"
    // Pushed, the page takes the keyboard: a screen reader names it by its title.
    Accessible.name: title
    property bool whyShown: false
    signal sectionRequested(int section)

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 40
    clip: true

    SystemDataModel {
        id: vm
        onSectionRequested: (section) => page.sectionRequested(section)
    }

    ColumnLayout {
        id: column
        visible: vm.measured
        x: Math.max(20, (page.availableWidth - width) / 2)
        width: Math.min(page.availableWidth - 40, 980)
        y: 20
        spacing: 12

        Row {
            objectName: "systemDataHeader"
            Accessible.role: Accessible.StaticText
            Accessible.name: "about " + vm.totalText + " System Data, " + vm.explainedText + " explained"
            Text {
                id: aboutWord
                anchors.baseline: totalFigure.baseline
                text: "about "
                color: Colors.secondary
                font.pixelSize: 15
                font.weight: Font.Medium
                Accessible.ignored: true
            }
            Text {
                textFormat: Text.PlainText
                id: totalFigure
                objectName: "systemDataTotal"
                text: vm.totalText
                color: Colors.primary
                font.pixelSize: 30
                font.weight: Font.Bold
                font.letterSpacing: -0.8
                Accessible.ignored: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "systemDataExplained"
                anchors.baseline: totalFigure.baseline
                text: "  System Data \u00B7 " + vm.explainedText + " explained"
                color: Colors.secondary
                font.pixelSize: 14
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }

        PartsBar {
            objectName: "systemDataBar"
            parts: vm.parts
            Layout.fillWidth: true
            Layout.preferredHeight: 16
            Layout.bottomMargin: 4
        }

        Card {
            objectName: "piecesCard"
            padding: 0
            Column {
                id: rows
                x: 10
                y: 4
                width: parent.width - 20
                bottomPadding: 8
                Repeater {
                    model: vm.pieces
                    delegate: Column {
                        id: entry
                        required property int index
                        required property string key
                        required property string name
                        required property string detail
                        required property string color
                        required property bool bordered
                        required property string sizeState
                        required property string sizeText
                        required property string action
                        required property string actionText
                        width: rows.width

                        Rectangle {
                            visible: entry.index > 0
                            width: parent.width
                            height: 1
                            color: Colors.cardBorder
                            opacity: 0.6
                        }
                        RowLayout {
                            objectName: "piece_" + entry.key
                            width: parent.width
                            height: implicitHeight + 20
                            spacing: 10
                            Item { Layout.preferredWidth: 0 }
                            Swatch {
                                color: page.colorOf(entry.color)
                                bordered: entry.bordered
                            }
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true
                                Text {
                                    textFormat: Text.PlainText
                                    text: entry.name
                                    color: Colors.primary
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Text {
                                    id: detailText
                                    objectName: "pieceDetail"
                                    textFormat: Text.PlainText
                                    // Its words give way before its figures, read from the room the
                                    // column has, never from this text's own width.
                                    text: Format.fitted(entry.detail, font, parent.width)
                                    color: Colors.secondary
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 0
                                    HoverHandler { id: detailHover }
                                    // A line cut short by a narrow window is read whole here.
                                    AppToolTip {
                                        shown: detailHover.hovered && (detailText.truncated || detailText.text !== entry.detail)
                                        text: entry.detail
                                    }
                                }
                            }
                            // A piece that could not be read: said with a lock, nothing to follow.
                            RowLayout {
                                visible: entry.action === "couldNotRead"
                                spacing: 4
                                SymbolIcon {
                                    name: "lock.fill"
                                    size: 12
                                    color: Colors.cautionInk
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: entry.actionText
                                    color: Colors.cautionInk
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                }
                            }
                            PlainButton {
                                objectName: "pieceLink_" + entry.key
                                link: true
                                compact: true
                                visible: entry.action === "explore" || entry.action === "cleanup"
                                         || entry.action === "review"
                                text: entry.actionText
                                onClicked: vm.follow(entry.key)
                            }
                            PlainButton {
                                id: whyButton
                                objectName: "whyButton_" + entry.key
                                visible: entry.action === "why"
                                compact: true
                                symbol: "info.circle"
                                text: "Why?"
                                onClicked: why.open()
                                // Takes the keyboard, so a screen reader reads it as it opens;
                                // Escape closes it and the keyboard goes back to the button.
                                Popup {
                                    id: why
                                    objectName: "whyPopover"
                                    focus: true
                                    onOpenedChanged: page.whyShown = opened
                                    // Its title takes the keyboard, so a screen reader hears the
                                    // popover come into focus: its title and message, then the title.
                                    onOpened: whyTitle.forceActiveFocus(Qt.PopupFocusReason)
                                    HiddenWhileClosed { popup: why }
                                    KeyboardReturn { popup: why }
                                    PopupAccessible {
                                        popup: why
                                        name: whyTitle.text
                                        description: [unreadable.text, snapshots.text, snapshotSentence.text,
                                                      nothingToDo.text].filter((line) => line !== "").join(" ")
                                    }
                                    y: -height - 6
                                    x: whyButton.width - width
                                    width: 300
                                    padding: 16
                                    background: Rectangle {
                                        radius: 10
                                        color: Colors.windowBackground
                                        border.width: 1
                                        border.color: Colors.cardBorder
                                    }
                                    contentItem: ColumnLayout {
                                        spacing: 8
                                        Text {
                                            id: whyTitle
                                            objectName: "whyTitle"
                                            Accessible.role: Accessible.Heading
                                            Accessible.name: text
                                            text: "Why some space can't be explained"
                                            color: Colors.primary
                                            font.pixelSize: 13
                                            font.weight: Font.DemiBold
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                        Text {
                                            id: unreadable
                                            Accessible.role: Accessible.StaticText
                                            Accessible.name: text
                                            text: "Some folders can't be read without administrator rights: other users' files, system folders such as /var and /opt, and what containers and virtual machines keep there. They count as used, but no one here can look inside."
                                            color: Colors.primary
                                            font.pixelSize: 12
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                        Text {
                                            id: snapshots
                                            Accessible.role: Accessible.StaticText
                                            Accessible.name: text
                                            text: "File systems such as Btrfs and ZFS can also keep snapshots. A snapshot holds on to files as they were, even after you delete them, until it is removed."
                                            color: Colors.primary
                                            font.pixelSize: 12
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                        Text {
                                            id: snapshotSentence
                                            Accessible.role: Accessible.StaticText
                                            Accessible.name: text
                                            textFormat: Text.PlainText
                                            objectName: "snapshotSentence"
                                            visible: text.length > 0
                                            text: vm.snapshotSentence
                                            color: Colors.primary
                                            font.pixelSize: 12
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                        Text {
                                            id: nothingToDo
                                            Accessible.role: Accessible.StaticText
                                            Accessible.name: text
                                            text: "Quillmoor can't look inside either, so it shows the leftover here. There's nothing you need to do."
                                            color: Colors.secondary
                                            font.pixelSize: 12
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                    }
                                }
                            }
                            // Size: "—" when not measured, "None" for 0, else "about …".
                            Item {
                                Layout.preferredWidth: 116
                                Layout.minimumWidth: size.implicitWidth
                                implicitHeight: size.implicitHeight
                                Text {
                                    textFormat: Text.PlainText
                                    id: size
                                    anchors.right: parent.right
                                    visible: entry.sizeState !== "about"
                                    text: entry.sizeState === "absent" ? "\u2014" : "None"
                                    color: entry.sizeState === "absent" ? Colors.tertiary : Colors.secondary
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    Accessible.name: entry.sizeState === "absent" ? "Not measured" : "None"
                                }
                                AboutSize {
                                    anchors.right: parent.right
                                    visible: entry.sizeState === "about"
                                    sizeText: entry.sizeText
                                    size: 13
                                }
                            }
                            Item { Layout.preferredWidth: 0 }
                        }
                    }
                }
            }
        }
    }
}
