// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The Alerts tab: the low-disk threshold and the two alert toggles, and a banner while no
// notification server runs (there is no settings page to send the user to, so it has no button).
ColumnLayout {
    id: tab
    property SettingsServices services

    spacing: 14

    AlertsTabModel {
        id: vm
        services: tab.services
    }

    SettingsSection {
        objectName: "notificationsBanner"
        visible: opacity > 0
        opacity: vm.denied ? 1 : 0
        Layout.topMargin: vm.denied || Motion.reduced ? 0 : -4
        Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "bell.slash"; color: Colors.secondary; size: 14; Accessible.ignored: true }
            Text {
                Layout.fillWidth: true
                text: "No notification service answers, so Quillmoor can't show alerts"
                color: Colors.primary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }

    SettingsSection {
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: "Warn me when free space drops below"
                color: Colors.primary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Stepper {
                objectName: "thresholdStepper"
                name: "threshold"
                accessibleName: "Free space threshold"
                value: vm.threshold
                from: 5
                to: 25
                suffix: "%"
                downHelp: "Lower the threshold"
                upHelp: "Raise the threshold"
                onStepped: (value) => vm.threshold = value
            }
        }
        ToggleSwitch {
            objectName: "leftoversToggle"
            Layout.fillWidth: true
            text: "Offer to clean up after I trash an app"
            checked: vm.leftovers
            onToggled: (on) => vm.leftovers = on
        }
        ToggleSwitch {
            objectName: "weeklyToggle"
            Layout.fillWidth: true
            text: "Weekly space check"
            checked: vm.weekly
            onToggled: (on) => vm.weekly = on
        }
    }
}
