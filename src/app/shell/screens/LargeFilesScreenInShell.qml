// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Large Files screen as the shell shows it. Made by URL, on the first visit to its section.
LargeFilesScreen {
    id: screen
    required property AppShell appShell
    objectName: "largeFilesScreen"
    session: appShell.shell.session

    // The size choice outlives the screen, which is made afresh on every visit.
    Component.onCompleted: if (appShell.largeFilesThreshold >= 0) model.threshold = appShell.largeFilesThreshold
    Connections {
        target: screen.model
        function onFiltersChanged() { screen.appShell.largeFilesThreshold = screen.model.threshold }
    }
}
