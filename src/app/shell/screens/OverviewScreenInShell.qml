// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Overview as the shell shows it. Made by URL, on the first visit to its section.
OverviewView {
    required property AppShell appShell
    objectName: "overviewScreen"
    session: appShell.shell.session
    navigation: appShell.shell.navigation
}
