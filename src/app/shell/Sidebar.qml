// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The section list with its live badges, the access reminder and the Settings button.
Rectangle {
    id: sidebar

    required property ShellModel shell
    signal settingsRequested()

    color: Colors.cardFill

    function badgeOf(id) {
        if (id === Navigation.Cleanup) return shell.cleanupBadge
        if (id === Navigation.Storage) return shell.storageBadge
        if (id === Navigation.Apps) return shell.appsBadge
        return ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "sectionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            model: sidebar.shell.sections
            // Always the shell's section: clicks and arrows ask the shell, never set the index, so
            // a section chosen elsewhere (the tray's "Review…", a notice) is highlighted too.
            currentIndex: sidebar.shell.section
            keyNavigationEnabled: false
            activeFocusOnTab: true
            focus: true
            // The ring shows for keyboard focus only: a click takes focus without it, a key brings
            // it back.
            property bool pointerFocus: false
            onActiveFocusChanged: if (!activeFocus) pointerFocus = false
            Keys.onReleased: (event) => { pointerFocus = false; event.accepted = false }
            Accessible.role: Accessible.List
            Accessible.name: "Sections"
            Keys.onUpPressed: if (sidebar.shell.section > 0) sidebar.shell.section = sidebar.shell.section - 1
            Keys.onDownPressed: if (sidebar.shell.section < count - 1) sidebar.shell.section = sidebar.shell.section + 1

            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: ListView.view.width

                CardLabel {
                    visible: entry.modelData.id === Navigation.Explore
                    text: "MAP"
                    leftPadding: 16
                    topPadding: 12
                    bottomPadding: 4
                }

                ItemDelegate {
                    id: row
                    objectName: "section-" + entry.index
                    width: entry.width
                    height: 30
                    leftPadding: 14
                    rightPadding: 12
                    topPadding: 0
                    bottomPadding: 0
                    focusPolicy: Qt.NoFocus
                    highlighted: entry.index === list.currentIndex
                    Accessible.name: entry.modelData.title
                    onClicked: {
                        list.pointerFocus = true
                        list.forceActiveFocus(Qt.MouseFocusReason)
                        sidebar.shell.section = entry.index
                    }

                    background: Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        radius: 6
                        color: row.highlighted ? Colors.cardAccentWash : Colors.clear
                        border.width: row.highlighted && list.activeFocus && !list.pointerFocus ? 2 : 0
                        border.color: Colors.accent
                    }

                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            name: entry.modelData.symbol
                            color: row.highlighted ? Colors.accentInk : Colors.secondary
                            size: 16
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: entry.modelData.title
                            color: Colors.primary
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "badge-" + entry.index
                            readonly property string badge: sidebar.badgeOf(entry.modelData.id)
                            visible: badge.length > 0
                            text: badge
                            color: entry.modelData.id === Navigation.Cleanup ? Colors.accentInk : Colors.secondary
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            Behavior on text {
                                SequentialAnimation {
                                    NumberAnimation { target: row.contentItem; property: "opacity"; to: 0.4; duration: Motion.fadeDuration / 2 }
                                    PropertyAction {}
                                    NumberAnimation { target: row.contentItem; property: "opacity"; to: 1; duration: Motion.fadeDuration / 2 }
                                }
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            spacing: 10

            // Shown while access is off (or the banner is forced) and the overview's card was dismissed.
            PlainButton {
                objectName: "accessReminder"
                visible: opacity > 0
                opacity: sidebar.shell.accessReminder ? 1 : 0
                leftPadding: 6
                compact: true
                text: "Full Disk Access off"
                help: "Show how to turn on Full Disk Access"
                contentItem: Row {
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: Colors.cautionInk
                    }
                    Text {
                        text: "Full Disk Access off"
                        font.pixelSize: 12
                        color: Colors.secondary
                    }
                }
                onClicked: sidebar.shell.openAccessReminder()
                Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
            }

            PlainButton {
                objectName: "settings"
                text: "Settings"
                symbol: "gearshape"
                compact: true
                help: "Open Settings"
                onClicked: sidebar.settingsRequested()
            }
        }
    }
}
