// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The General tab: login start, the menu-bar item, the weekly clean, idle projects and the
// excluded folders. Every control writes its setting at once.
ColumnLayout {
    id: tab
    property SettingsServices services

    spacing: 14

    GeneralTabModel {
        id: vm
        services: tab.services
    }

    SettingsSection {
        footer: "With the tray icon on, closing the window keeps Quillmoor running there."

        ToggleSwitch {
            objectName: "loginToggle"
            Layout.fillWidth: true
            text: "Open Quillmoor at login"
            checked: vm.atLogin
            onToggled: (on) => vm.setLogin(on)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "loginError"
            Layout.fillWidth: true
            visible: vm.loginError.length > 0
            text: vm.loginError
            color: Colors.destructiveInk
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: "Tray icon"
                color: Colors.primary
                font.pixelSize: 13
            }
            SegmentedControl {
                objectName: "menuBarPicker"
                accessibleName: "Tray icon"
                compact: true
                model: [{ text: "Number", name: "menuBarNumber" }, { text: "Icon only", name: "menuBarIcon" },
                        { text: "Off", name: "menuBarOff" }]
                currentIndex: vm.menuBar
                onActivated: (index) => vm.menuBar = index
            }
        }
        Text {
            objectName: "noTrayNote"
            Layout.fillWidth: true
            visible: vm.noTray
            text: "No system tray on this desktop, so Quillmoor quits when its window closes."
            color: Colors.secondary
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    SettingsSection {
        footer: "Installers untouched for 2 weeks and screenshots untouched for 90 days, after the daily check while your computer is idle. You can undo it from Cleanup, and Quillmoor tells you what it moved."

        ToggleSwitch {
            objectName: "autoCleanToggle"
            Layout.fillWidth: true
            text: "Every week, move old installers and screenshots to the Trash"
            checked: vm.autoClean
            onToggled: (on) => vm.autoClean = on
        }
    }

    SettingsSection {
        footer: "Quillmoor pre-selects node_modules in projects you haven't touched for this long. Applies from the next scan."

        // The label above its choices: beside them it wraps into a narrow column.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: "Projects count as idle after"
                color: Colors.primary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            SegmentedControl {
                objectName: "idlePicker"
                accessibleName: "Projects count as idle after"
                compact: true
                model: [{ text: "30 days", name: "idle30" }, { text: "60 days", name: "idle60" },
                        { text: "90 days", name: "idle90" }, { text: "180 days", name: "idle180" }]
                currentIndex: vm.idleIndex
                onActivated: (index) => vm.idleIndex = index
            }
        }
    }

    SettingsSection {
        header: "Excluded folders"
        footer: "Quillmoor won't look inside these folders. Excluded folders still count toward System Data. Applies from the next scan."

        Text {
            objectName: "noExclusions"
            visible: vm.excluded.count === 0
            text: "None"
            color: Colors.secondary
            font.pixelSize: 13
        }
        Repeater {
            model: vm.excluded
            delegate: RowLayout {
                required property string key
                required property string name
                required property string path
                required property string accessibleName
                Layout.fillWidth: true
                spacing: 8
                Icon { name: "folder"; color: Colors.secondary; size: 14; Accessible.ignored: true }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text { textFormat: Text.PlainText; text: Format.name(name); color: Colors.primary; font.pixelSize: 13; elide: Text.ElideRight; Layout.fillWidth: true }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Format.name(path)
                        color: Colors.secondary
                        font.pixelSize: 12
                        elide: Text.ElideMiddle
                    }
                }
                PlainButton {
                    objectName: "removeExclusion"
                    symbol: "minus.circle"
                    compact: true
                    help: "Stop excluding this folder"
                    Accessible.name: accessibleName
                    onClicked: vm.removeFolder(key)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: "excludeError"
                Layout.fillWidth: true
                text: vm.excludeError
                visible: text.length > 0
                color: Colors.destructiveInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Item { Layout.fillWidth: !vm.excludeError.length }
            BorderedButton {
                objectName: "addFolder"
                text: "Add Folder\u2026"
                compact: true
                enabled: !vm.picking
                onClicked: vm.addFolders()
            }
        }
    }
}
