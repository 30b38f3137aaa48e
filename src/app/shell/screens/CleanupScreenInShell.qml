// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Cleanup screen as the shell shows it. Made by URL, on the first visit to its section.
// Named through appShell: inside the screen, `model` is the screen's own view model.
CleanupScreen {
    required property AppShell appShell
    objectName: "cleanupScreen"
    session: appShell.shell.session
    accessBanner: appShell.shell.accessBanner
}
