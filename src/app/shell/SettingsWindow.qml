// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The Settings window: its own top-level window, built anew at each opening so it always starts
// on General (or on About when opened for it), 460 px wide and as tall as the shown tab.
ApplicationWindow {
    id: settingsWindow
    objectName: "settings"
    title: "Settings"
    property SettingsServices services
    property alias tab: content.tab
    signal feedbackRequested(string title)

    width: content.implicitWidth
    height: content.implicitHeight
    minimumWidth: width
    maximumWidth: width
    visible: false
    color: Colors.windowBackground

    // Closes like any settings window: Escape, or the desktop's close keys (Ctrl+W).
    Shortcut {
        sequences: [StandardKey.Close, "Escape"]
        onActivated: settingsWindow.close()
    }

    SettingsView {
        id: content
        anchors.fill: parent
        services: settingsWindow.services
        onFeedbackRequested: (title) => settingsWindow.feedbackRequested(title)
    }
}
