// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Duplicates screen as the shell shows it. Made by URL, on the first visit to its section.
DuplicatesScreen {
    required property AppShell appShell
    objectName: "duplicatesScreen"
    session: appShell.shell.session
    navigation: appShell.shell.navigation
}
