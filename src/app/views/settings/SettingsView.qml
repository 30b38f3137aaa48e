// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// The Settings window's content: four tabs (General, Alerts, Privacy, About), 460 px wide, as tall
// as the shown tab. It starts on General each time it is built; the feedback sheet is asked of
// the window through `feedbackRequested`.
Item {
    id: view

    property SettingsServices services
    property int tab: 0
    signal feedbackRequested(string title)

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40

    SettingsModel {
        id: vm
        services: view.services
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        SegmentedControl {
            objectName: "settingsTabs"
            Layout.alignment: Qt.AlignHCenter
            accessibleName: "Settings"
            model: [{ text: "General", symbol: "gearshape", name: "tabGeneral" },
                    { text: "Alerts", symbol: "bell", name: "tabAlerts" },
                    { text: "Privacy", symbol: "hand.raised", name: "tabPrivacy" },
                    { text: "About", symbol: "info.circle", name: "tabAbout" }]
            currentIndex: view.tab
            onActivated: (index) => view.tab = index
        }

        Loader {
            objectName: "tabContent"
            Layout.fillWidth: true
            sourceComponent: [generalTab, alertsTab, privacyTab, aboutTab][view.tab]
        }
    }

    Component {
        id: generalTab
        GeneralTab { services: view.services }
    }
    Component {
        id: alertsTab
        AlertsTab { services: view.services }
    }
    Component {
        id: privacyTab
        ColumnLayout {
            spacing: 14
            SettingsSection {
                visible: !!view.services && view.services.feedbackAvailable
                footer: "Quillmoor never sends file names or paths."
                ToggleSwitch {
                    objectName: "optInToggle"
                    Layout.fillWidth: true
                    text: "Share anonymous usage and crash reports"
                    checked: vm.optIn
                    onToggled: (on) => vm.optIn = on
                }
            }
            // A build without a backend address has nothing to send to: no switch that does nothing.
            SettingsSection {
                visible: !view.services || !view.services.feedbackAvailable
                Text {
                    objectName: "sendsNothing"
                    Layout.fillWidth: true
                    text: "This build sends no usage or crash reports: it has nowhere to send them."
                    wrapMode: Text.Wrap
                    color: Colors.primary
                    font.pixelSize: 13
                }
            }
            SettingsSection {
                visible: !!view.services && view.services.feedbackAvailable
                footer: "Sends your note and a short list you can read first. Works whether or not sharing is on."
                RowLayout {
                    Layout.fillWidth: true
                    Text { Layout.fillWidth: true; text: "Something not working?"; color: Colors.primary; font.pixelSize: 13 }
                    BorderedButton {
                        objectName: "reportProblem"
                        text: "Report a Problem\u2026"
                        compact: true
                        onClicked: view.feedbackRequested("Report a Problem")
                    }
                }
            }
        }
    }
    Component {
        id: aboutTab
        SettingsSection {
            // What the app is: its icon, its name and one line on what it does.
            // The icon keeps to the top of its row and the row stands apart from the ones under
            // it: centred while the row's height settles, it was drawn over the "Version" row.
            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                spacing: 14
                Image {
                    objectName: "aboutIcon"
                    source: "qrc:/app-icon/256x256/quillmoor.png"
                    sourceSize: Qt.size(56, 56)
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    Layout.alignment: Qt.AlignTop
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text { text: "Quillmoor"; color: Colors.primary; font.pixelSize: 18; font.weight: Font.DemiBold }
                    Text {
                        objectName: "aboutLine"
                        Layout.fillWidth: true
                        text: "See what fills your disk and safely free up space."
                        color: Colors.secondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text { Layout.fillWidth: true; text: "Version"; color: Colors.primary; font.pixelSize: 13 }
                Text { textFormat: Text.PlainText; objectName: "version"; text: vm.version; color: Colors.secondary; font.pixelSize: 13 }
            }
            RowLayout {
                Layout.fillWidth: true
                Text { Layout.fillWidth: true; text: "Licence"; color: Colors.primary; font.pixelSize: 13 }
                Text { objectName: "licence"; text: "GPL-3.0-or-later"; color: Colors.secondary; font.pixelSize: 13 }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Text { text: "Mascot art"; color: Colors.primary; font.pixelSize: 13 }
                LinkButton {
                    objectName: "artCredit"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    text: vm.artCredit
                    help: vm.artLink
                    onActivated: Qt.openUrlExternally(vm.artLink)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: !!view.services && view.services.feedbackAvailable
                Item { Layout.fillWidth: true }
                BorderedButton {
                    objectName: "sendFeedback"
                    text: "Send Feedback\u2026"
                    compact: true
                    onClicked: view.feedbackRequested("Send Feedback")
                }
            }
        }
    }
}
