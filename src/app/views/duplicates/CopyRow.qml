// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One copy of a set: the "Keep" badge or its tick box, the path with home as "~", when it was
// modified, and the row's actions. The actions show on hover and whenever one of them has
// keyboard focus, and keep their room while hidden so the path never changes width.
Item {
    id: row

    required property var modelData
    property QtObject vm
    property string setKey

    readonly property string key: modelData.key
    readonly property bool kept: modelData.kept
    readonly property bool checked: vm ? (vm.selectionRevision, vm.isSelected(key)) : false
    readonly property bool actionsFocused: keepButton.activeFocus || revealButton.activeFocus || lookButton.activeFocus
    readonly property bool actionsShown: hover.hovered || actionsFocused

    implicitHeight: 40
    Accessible.role: Accessible.Row
    Accessible.name: modelData.path

    Rectangle {
        anchors.fill: parent
        color: Colors.accent
        opacity: row.checked && !row.kept ? 0.06 : 0
    }

    HoverHandler { id: hover }
    TapHandler {
        // The kept copy is never ticked: a click on its row does nothing.
        onTapped: if (!row.kept) row.vm.toggle(row.setKey, row.key)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 12
        spacing: 10

        Item {
            Layout.preferredWidth: 40
            Layout.fillHeight: true
            Rectangle {
                objectName: "keepBadge"
                visible: row.kept
                anchors.verticalCenter: parent.verticalCenter
                width: keepText.implicitWidth + 12
                height: keepText.implicitHeight + 4
                radius: height / 2
                // The green of work done, as on the results screen's tick.
                color: Colors.doneView.tickBackground
                Text {
                    id: keepText
                    anchors.centerIn: parent
                    text: "Keep"
                    color: Colors.doneView.tickInk
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
            TriStateCheckbox {
                objectName: "copyTick"
                visible: !row.kept
                anchors.verticalCenter: parent.verticalCenter
                size: 14
                tabStop: true
                checkState: row.checked ? "on" : "off"
                accessibleName: row.modelData.path
                onToggled: row.vm.toggle(row.setKey, row.key)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Format.name(row.modelData.path)
                color: Colors.primary
                font.family: "monospace"
                font.pixelSize: 12
                elide: Text.ElideMiddle
            }
            Text {
                textFormat: Text.PlainText
                text: row.modelData.modified
                color: Colors.secondary
                font.pixelSize: 11
            }
        }

        Row {
            spacing: 4
            opacity: row.actionsShown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
            // Hidden buttons stay in the Tab order (focus shows them) but take no clicks.
            BorderedButton {
                id: keepButton
                objectName: "keepThis"
                visible: !row.kept
                compact: true
                text: "Keep This"
                help: "Keep this copy instead"
                onClicked: if (row.actionsShown) row.vm.keep(row.setKey, row.key)
            }
            BorderedButton {
                id: revealButton
                objectName: "revealCopy"
                compact: true
                text: "Reveal"
                help: "Reveal in Files"
                onClicked: if (row.actionsShown) row.vm.reveal(row.key)
            }
            BorderedButton {
                id: lookButton
                objectName: "lookCopy"
                compact: true
                text: "Look"
                help: "Preview"
                onClicked: if (row.actionsShown) row.vm.look(row.key)
            }
        }
    }
}
