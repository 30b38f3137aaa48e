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
    signal quitRequested()

    AppShell {
        id: shell
        anchors.fill: parent
        windowActive: window.active
        onQuitRequested: window.quitRequested()
        onSettingsRequested: window.settingsRequested()
    }
}
