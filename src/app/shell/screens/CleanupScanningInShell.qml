// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Cleanup screen before the session is loaded: its header in the scanning state, at zero.
// Made by URL while Cleanup waits for the session.
CleanupScreen {
    required property AppShell appShell
    objectName: "cleanupScanning"
}
