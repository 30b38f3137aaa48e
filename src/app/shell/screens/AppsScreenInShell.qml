// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Apps screen as the shell shows it. Made by URL, on the first visit to its section.
AppsScreen {
    required property AppShell appShell
    objectName: "appsScreen"
    session: appShell.shell.session
    query: appShell.appsQuery
    leftoverFocus: appShell.shell.leftoverFocus
    navigation: appShell.shell.navigation
    windowActive: appShell.windowActive
    onQueryEdited: (text) => appShell.appsQuery = text
}
