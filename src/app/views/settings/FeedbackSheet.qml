// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The feedback sheet: a message, what is attached to it (exactly what is sent), the folder
// option, and Send. A new sheet is built for each presentation.
Item {
    id: sheet

    property SettingsServices services
    property string title: "Send Feedback"
    readonly property FeedbackModel model: vm
    signal closeRequested()

    implicitWidth: 440
    implicitHeight: form.implicitHeight + 44

    FeedbackModel {
        id: vm
        services: sheet.services
        onCloseRequested: sheet.closeRequested()
    }

    Keys.onEscapePressed: vm.cancel()
    // Heard as it opens by its title, then what it asks for.
    Accessible.role: Accessible.Dialog
    Accessible.name: sheet.title
    Accessible.description: ask.text

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 22
        spacing: 0
        opacity: vm.sent ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }

        Text {
            textFormat: Text.PlainText
            objectName: "feedbackTitle"
            text: sheet.title
            color: Colors.primary
            font.pixelSize: 20
            font.bold: true
            font.letterSpacing: -0.4
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            id: ask
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.topMargin: 4
            Layout.fillWidth: true
            text: "What works, what doesn't, what you wish Quillmoor did."
            color: Colors.secondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.topMargin: 14
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            radius: 8
            color: Colors.fieldFill
            border.width: 1
            border.color: Colors.separator
            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                TextArea {
                    id: editor
                    objectName: "feedbackMessage"
                    focus: true
                    enabled: !vm.sending
                    text: vm.message
                    onTextChanged: vm.message = text
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 13
                    color: Colors.primary
                    padding: 6
                    background: null
                    Accessible.name: "Feedback"
                    Keys.onReturnPressed: (event) => {
                        // Return sends, Shift+Return starts a new line.
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        vm.send()
                    }
                }
            }
        }
        Rectangle {
            Layout.topMargin: 12
            Layout.fillWidth: true
            implicitHeight: attached.implicitHeight + 16
            radius: 8
            color: Colors.hoverWash
            Accessible.role: Accessible.StaticText
            Accessible.name: "What's attached: " + vm.preview.join(", ")
            ColumnLayout {
                id: attached
                anchors.fill: parent
                anchors.margins: 8
                spacing: 3
                Text { text: "What's attached"; color: Colors.secondary; font.pixelSize: 12; font.weight: Font.DemiBold }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(96, previewText.implicitHeight)
                    TextEdit {
                        id: previewText
                        objectName: "feedbackPreview"
                        readOnly: true
                        selectByMouse: true
                        text: vm.preview.join("\n")
                        color: Colors.secondary
                        font.pixelSize: 12
                    }
                }
            }
        }
        RowLayout {
            Layout.topMargin: 10
            Layout.fillWidth: true
            spacing: 8
            TriStateCheckbox {
                objectName: "includeFolders"
                Layout.alignment: Qt.AlignTop
                enabled: !vm.sending
                checkState: vm.includeFolders ? "on" : "off"
                accessibleName: "Include folder paths"
                onToggled: vm.includeFolders = !vm.includeFolders
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { text: "Include folder paths"; color: Colors.primary; font.pixelSize: 13 }
                Text {
                    Layout.fillWidth: true
                    text: "Adds the top-level folder (like .cache) of your 10 biggest findings. Never file names."
                    color: Colors.secondary
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
        Text {
            objectName: "feedbackError"
            Layout.topMargin: 8
            visible: vm.failed
            text: "Couldn't send \u2014 check your connection and try again."
            color: Colors.destructiveInk
            font.pixelSize: 12
        }
        RowLayout {
            Layout.topMargin: 16
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "feedbackCancel"
                text: "Cancel"
                onClicked: vm.cancel()
            }
            ProminentButton {
                objectName: "feedbackSend"
                text: vm.sending ? "Sending\u2026" : "Send"
                enabled: vm.canSend
                onClicked: vm.send()
            }
        }
    }

    ColumnLayout {
        objectName: "feedbackSent"
        anchors.centerIn: parent
        spacing: 10
        visible: opacity > 0
        opacity: vm.sent ? 1 : 0
        scale: vm.sent || Motion.reduced ? 1 : 0.96
        Behavior on opacity { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
        Behavior on scale { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
        Icon { Layout.alignment: Qt.AlignHCenter; name: "checkmark.circle.fill"; color: Colors.doneInk; size: 34; Accessible.ignored: true }
        Text { text: "Thanks \u2014 sent."; color: Colors.primary; font.pixelSize: 15; font.weight: Font.DemiBold }
    }
}
