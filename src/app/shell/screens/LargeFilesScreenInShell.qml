// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Large Files screen as the shell shows it. Made by URL, on the first visit to its section.
LargeFilesScreen {
    required property AppShell appShell
    objectName: "largeFilesScreen"
    session: appShell.shell.session
}
