// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Storage screen as the shell shows it. Made by URL, on the first visit to its section.
StorageScreen {
    required property AppShell appShell
    objectName: "storageScreen"
    session: appShell.shell.session
    onSectionRequested: (section) => appShell.shell.section = section
}
