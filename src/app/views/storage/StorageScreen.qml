// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The Storage section: what uses the disk, by category, at the root of a stack of pages (the
// files of one Documents group, System Data). Back, Alt+Left or Backspace leave a pushed page.
// Links to other sections go out through `sectionRequested` (a Navigation section).
Item {
    id: screen

    property QtObject session
    signal sectionRequested(int section)

    // "DiskCard.documents" → Colors.diskCard.documents.
    function paletteColor(name) {
        const dot = name.indexOf(".")
        if (dot < 1)
            return Colors.accent
        const owner = name.charAt(0).toLowerCase() + name.slice(1, dot)
        return Colors[owner][name.slice(dot + 1)]
    }

    function back() {
        if (stack.depth > 1)
            stack.pop()
    }

    Shortcut {
        sequences: ["Alt+Left", "Backspace"]
        enabled: stack.depth > 1
        onActivated: screen.back()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The pushed page's title with the way back.
        RowLayout {
            visible: stack.depth > 1
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 12
            spacing: 6

            PlainButton {
                objectName: "storageBack"
                symbol: "chevron.left"
                text: "Storage"
                Accessible.name: "Back to Storage"
                onClicked: screen.back()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "storagePageTitle"
                text: stack.currentItem && stack.currentItem.title !== undefined ? stack.currentItem.title : ""
                color: Colors.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
        }

        StackView {
            id: stack
            objectName: "storageStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            initialItem: categoriesPage

            pushEnter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
            }
            pushExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.standardDuration; easing: Motion.standardEasing }
            }
            popEnter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
            }
            popExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.standardDuration; easing: Motion.standardEasing }
            }
        }
    }

    Component {
        id: categoriesPage
        StorageCategoriesPage {
            objectName: "storageCategories"
            session: screen.session
            colorOf: screen.paletteColor
            onSectionRequested: (section) => screen.sectionRequested(section)
            onPageRequested: (route, group) => {
                if (route === "systemData")
                    stack.push(systemDataPage)
                else
                    stack.push(kindFilesPage, { group: group })
            }
        }
    }

    Component {
        id: kindFilesPage
        KindFilesPage {
            objectName: "kindFiles"
            session: screen.session
        }
    }

    Component {
        id: systemDataPage
        SystemDataPage {
            objectName: "systemData"
            session: screen.session
            colorOf: screen.paletteColor
            onSectionRequested: (section) => screen.sectionRequested(section)
        }
    }
}
