// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The main window: the shell of sections, filled by the screens as they are built.
ApplicationWindow {
    id: window
    objectName: "main"
    title: "Quillmoor"
    width: 1080
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    color: Colors.windowBackground

    property alias session: shell.session
    property alias failure: shell.failure
    property alias router: shell.router
    // The shell's view model, for the application's wiring (access state, the selected section).
    readonly property ShellModel shellModel: shell.shell

    // Handled by the application, which owns the Settings window and the one orderly quit.
    signal settingsRequested()
    signal aboutRequested()
    signal feedbackRequested(string title)
    signal quitRequested()
    // The services of the Settings window, also for the consent prompt; set by the application.
    property SettingsServices services
    // The consent prompt is up; the application sets it and hears the answer.
    property bool trackingPrompt: false
    signal trackingPromptAnswered()

    AppShell {
        id: shell
        anchors.fill: parent
        windowActive: window.active
        onQuitRequested: window.quitRequested()
        onSettingsRequested: window.settingsRequested()
        onAboutRequested: window.aboutRequested()
        onFeedbackRequested: (title) => window.feedbackRequested(title)
        feedbackAvailable: window.services ? window.services.feedbackAvailable : false
    }

    // The consent prompt, modal over the whole window: only its buttons (or Escape and Return)
    // close it.
    Loader {
        objectName: "consentPrompt"
        anchors.fill: parent
        active: window.trackingPrompt && window.services !== null
        z: 10
        sourceComponent: Rectangle {
            color: Colors.shadow
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: {} }
            ConsentPrompt {
                anchors.centerIn: parent
                services: window.services
                Component.onCompleted: forceActiveFocus()
                onAnswered: window.trackingPromptAnswered()
            }
        }
    }
}
