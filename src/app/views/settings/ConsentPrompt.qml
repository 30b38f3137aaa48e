// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// Asks once whether anonymous usage and crash reports may be sent. It closes only through its
// two buttons: Escape answers "Don't Allow", Return "Allow".
FocusScope {
    id: prompt

    property SettingsServices services
    signal answered()

    implicitWidth: 340
    implicitHeight: column.implicitHeight + 48
    focus: true
    // Heard as it opens by its question, then what it asks for.
    Accessible.role: Accessible.Dialog
    Accessible.name: question.text
    Accessible.description: ask.text

    ConsentPromptModel {
        id: vm
        services: prompt.services
        onAnswered: prompt.answered()
    }

    Keys.onEscapePressed: vm.deny()
    Keys.onReturnPressed: vm.allow()
    Keys.onEnterPressed: vm.allow()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Colors.windowBackground
        border.width: 1
        border.color: Colors.cardBorder
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 48
            height: 48
            radius: 24
            color: Colors.cardAccentWash
            Accessible.ignored: true
            Icon { anchors.centerIn: parent; name: "hand.raised.fill"; color: Colors.accentInk; size: 22 }
        }
        Text {
            id: question
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter
            text: "Help improve Quillmoor?"
            color: Colors.primary
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            id: ask
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.topMargin: 6
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Share anonymous usage and crash reports with the developer. Quillmoor never sends file names or paths."
            color: Colors.secondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.topMargin: 20
            Layout.fillWidth: true
            spacing: 8
            BorderedButton {
                objectName: "consentDeny"
                Layout.fillWidth: true
                text: "Don't Allow"
                onClicked: vm.deny()
            }
            ProminentButton {
                objectName: "consentAllow"
                Layout.fillWidth: true
                text: "Allow"
                onClicked: vm.allow()
            }
        }
    }
}
