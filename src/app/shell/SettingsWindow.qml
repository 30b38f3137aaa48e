// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The Settings window: its own top-level window, one per process, shown again (not rebuilt) when
// reopened. Its tabs fill it as they are built.
ApplicationWindow {
    id: settingsWindow
    objectName: "settings"
    title: "Settings"
    width: 620
    height: 460
    minimumWidth: 520
    minimumHeight: 360
    visible: false
    color: Colors.windowBackground

    // Closes like any settings window: Escape, or the desktop's close keys (Ctrl+W).
    Shortcut {
        sequences: [StandardKey.Close, "Escape"]
        onActivated: settingsWindow.close()
    }
}
