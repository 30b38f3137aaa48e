// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The main window's content: the sidebar of sections, a toolbar with the last scan, the selected
// section's screen, the clean toast over it, and the line said when a reveal showed nothing.
Item {
    id: appShell

    property alias session: model.session
    property alias failure: model.failure
    property alias router: model.router
    readonly property ShellModel shell: model
    property bool windowActive: true
    // Feedback can be sent only in a build that names a backend; elsewhere its entries are hidden.
    property bool feedbackAvailable: false
    // The Apps section's search text, typed in the toolbar.
    property string appsQuery: ""
    // The Large files screen's size choice, kept while the window lives (-1: its default).
    property int largeFilesThreshold: -1

    // The window menu's actions that belong to the application, not to the shell.
    signal settingsRequested()
    signal aboutRequested()
    signal feedbackRequested(string title)
    signal quitRequested()

    Shortcut {
        sequence: "Ctrl+,"
        onActivated: appShell.settingsRequested()
    }
    Shortcut {
        sequence: StandardKey.Quit
        onActivated: appShell.quitRequested()
    }
    // The desktops' key for a window's main menu.
    Shortcut {
        sequence: "F10"
        onActivated: appShell.openWindowMenu()
    }

    function openWindowMenu() {
        windowMenuLoader.active = true
        windowMenuLoader.item.open()
    }

    ShellModel {
        id: model
        windowActive: appShell.windowActive
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            id: sidebar
            shell: model
            onSettingsRequested: appShell.settingsRequested()
            Layout.fillHeight: true
            Layout.preferredWidth: 212
            Layout.minimumWidth: 200
            Layout.maximumWidth: 280
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Colors.cardBorder
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Toolbar: the section's title, then the last scan and Scan Again.
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Layout.leftMargin: 18
                Layout.rightMargin: 12
                spacing: 8

                Text {
                    textFormat: Text.PlainText
                    objectName: "sectionTitle"
                    text: model.sectionTitle
                    color: Colors.primary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                // A field made with the window: made later by a loader, it missed the dark palette.
                SearchField {
                    id: appsSearch
                    objectName: "appsSearch"
                    visible: model.hasSession && model.section === Navigation.Apps
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 28
                    placeholderText: "Search apps"
                    Accessible.name: "Search apps"
                    text: appShell.appsQuery
                    onTextEdited: appShell.appsQuery = text
                    Keys.onEscapePressed: appShell.appsQuery = ""
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "lastScan"
                    visible: model.hasSession && text.length > 0
                    text: model.lastScanText
                    color: Colors.secondary
                    font.pixelSize: 12
                }
                BorderedButton {
                    objectName: "scanAgain"
                    visible: model.hasSession
                    enabled: model.canScanAgain
                    symbol: "arrow.clockwise"
                    text: "Scan Again"
                    compact: true
                    help: "Scan your home folder again"
                    onClicked: model.scanAgain()
                }
                PlainButton {
                    id: menuButton
                    objectName: "windowMenuButton"
                    symbol: "ellipsis"
                    help: "Menu"
                    tipAllowed: !(windowMenuLoader.item && windowMenuLoader.item.visible)
                    onClicked: appShell.openWindowMenu()

                    // Made at its first opening, not with the window.
                    Loader {
                        id: windowMenuLoader
                        active: false
                        sourceComponent: AppMenu {
                            id: windowMenu
                            parent: menuButton
                            objectName: "windowMenu"
                            title: "Menu"
                            y: parent.height + 4
                            x: parent.width - width
                            AppMenuItem {
                                objectName: "menuSettings"
                                text: "Settings\u2026"
                                shortcutText: "Ctrl+,"
                                onTriggered: appShell.settingsRequested()
                            }
                            AppMenuItem {
                                objectName: "menuSendFeedback"
                                text: "Send Feedback\u2026"
                                visible: appShell.feedbackAvailable
                                enabled: visible  // Up and Down pass over a hidden entry
                                height: visible ? implicitHeight : 0
                                onTriggered: appShell.feedbackRequested("Send Feedback")
                            }
                            AppMenuItem {
                                objectName: "menuReportProblem"
                                text: "Report a Problem\u2026"
                                visible: appShell.feedbackAvailable
                                enabled: visible  // Up and Down pass over a hidden entry
                                height: visible ? implicitHeight : 0
                                onTriggered: appShell.feedbackRequested("Report a Problem")
                            }
                            AppMenuItem {
                                objectName: "menuAbout"
                                text: "About Quillmoor"
                                onTriggered: appShell.aboutRequested()
                            }
                            AppMenuSeparator {}
                            AppMenuItem {
                                objectName: "menuQuit"
                                text: "Quit Quillmoor"
                                shortcutText: "Ctrl+Q"
                                onTriggered: appShell.quitRequested()
                            }
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Colors.cardBorder
            }

            Item {
                id: detailColumn
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                Loader {
                    id: detail
                    objectName: "detail"
                    anchors.fill: parent
                    sourceComponent: !model.hasSession && model.failure.length > 0 ? failureView
                                     : model.hasSession ? (model.section === Navigation.Cleanup ? cleanupScreen
                                                        : model.section === Navigation.Overview ? overviewScreen
                                                        : model.section === Navigation.Explore ? exploreScreen
                                                        : model.section === Navigation.Duplicates ? duplicatesScreen
                                                        : model.section === Navigation.Storage ? storageScreen
                                                        : model.section === Navigation.LargeFiles ? largeFilesScreen
                                                        : model.section === Navigation.Apps ? appsScreen : placeholder)
                                     : model.section === Navigation.Overview ? overviewScanning
                                     : model.section === Navigation.Cleanup ? cleanupScanning
                                     : loading
                }
                // The screen a section switch lets go is hidden whole before it is destroyed, so none
                // of it comes up for a screen reader as it goes.
                QuietTeardown { item: detail.item }

                // The capsule (and its raccoon, whose picture is read when made) is made at the
                // first clean's toast: the first frame never builds what it does not show.
                Loader {
                    id: toastLoader
                    objectName: "cleanToastLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: model.toastShown && toastLoader.item && toastLoader.item.arrived ? 18 : 2
                    active: false
                    Behavior on anchors.bottomMargin {
                        enabled: !Motion.reduced
                        NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing }
                    }
                    Connections {
                        target: model
                        function onToastChanged() { if (model.toastShown) toastLoader.active = true }
                    }
                    sourceComponent: CleanToast {
                        id: toast
                        shell: model
                        // Set a turn after it is made, so that the first toast comes in like later ones.
                        property bool arrived: false
                        readonly property bool shown: model.toastShown && arrived
                        onScreen: shown
                        visible: opacity > 0
                        opacity: shown ? 1 : 0
                        scale: shown || Motion.reduced ? 1 : 0.96
                        Behavior on opacity { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
                        Behavior on scale { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
                        Component.onCompleted: Qt.callLater(() => { toast.arrived = true })
                    }
                }
            }
        }
    }

    Component {
        id: failureView
        ColumnLayout {
            objectName: "failureView"
            spacing: 8
            Item { Layout.fillHeight: true }
            Text {
                text: "\u26A0"
                color: Colors.secondary
                font.pixelSize: 36
                Layout.alignment: Qt.AlignHCenter
                Accessible.ignored: true
            }
            Text {
                text: "Quillmoor can't start"
                color: Colors.primary
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                textFormat: Text.PlainText
                text: model.failure
                color: Colors.secondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.maximumWidth: 420
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.fillHeight: true }
        }
    }

    // Each screen is made from its file on the first visit to its section: the window's first frame
    // never waits for the screens it does not show.
    Component {
        id: cleanupScreen
        Loader { Component.onCompleted: setSource("screens/CleanupScreenInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: overviewScreen
        Loader { Component.onCompleted: setSource("screens/OverviewScreenInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: exploreScreen
        Loader { Component.onCompleted: setSource("screens/ExploreScreenInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: storageScreen
        Loader { Component.onCompleted: setSource("screens/StorageScreenInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: largeFilesScreen
        Loader { Component.onCompleted: setSource("screens/LargeFilesScreenInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: duplicatesScreen
        Loader { Component.onCompleted: setSource("screens/DuplicatesScreenInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: appsScreen
        Loader { Component.onCompleted: setSource("screens/AppsScreenInShell.qml", { appShell: appShell }) }
    }

    // Screens not built yet show their title.
    Component {
        id: placeholder
        Item {
            objectName: "placeholder"
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: model.sectionTitle
                color: Colors.tertiary
                font.pixelSize: 20
            }
        }
    }

    // Before the session is loaded: the Overview's scanning card and the Cleanup header at zero.
    Component {
        id: overviewScanning
        Loader { Component.onCompleted: setSource("screens/OverviewScanningInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: cleanupScanning
        Loader { Component.onCompleted: setSource("screens/CleanupScanningInShell.qml", { appShell: appShell }) }
    }

    Component {
        id: loading
        Item {
            objectName: "loading"
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: true
            }
        }
    }
}
