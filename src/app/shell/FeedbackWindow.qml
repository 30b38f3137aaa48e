// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The feedback sheet as a modal window over the window it was opened from; closed by Cancel,
// Escape or a sent report, and dropped when closed (the next opening builds a new one).
ApplicationWindow {
    id: feedbackWindow
    objectName: "feedbackWindow"
    property SettingsServices services
    title: "Send Feedback"

    width: sheet.implicitWidth
    height: sheet.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    modality: Qt.WindowModal
    flags: Qt.Dialog
    visible: false
    color: Colors.windowBackground

    Shortcut {
        sequences: ["Escape", StandardKey.Close]
        onActivated: sheet.model.cancel()
    }

    FeedbackSheet {
        id: sheet
        anchors.fill: parent
        services: feedbackWindow.services
        title: feedbackWindow.title
        onCloseRequested: feedbackWindow.close()
    }
}
