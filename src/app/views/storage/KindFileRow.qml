// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One large file: its kind symbol on an accent tile, name and folder (shortened in the middle),
// a reveal button that shows while the pointer is over the row, and the size. A click on the row
// itself does nothing; the context menu and the accessibility action reveal the file too.
Item {
    id: row

    property string name
    property string folder
    property string sizeText
    property string symbol
    signal revealRequested()

    implicitHeight: content.implicitHeight + 16
    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + folder + ", " + sizeText
    Accessible.onPressAction: row.revealRequested()

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: Colors.cardBorder
        opacity: hover.hovered ? 0.45 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }

    AppMenu {
        id: menu
        objectName: "fileMenu"
        title: Format.name(row.name)
        AppMenuItem {
            text: "Reveal in Files"
            onTriggered: row.revealRequested()
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 10

        Rectangle {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            radius: 6
            color: Colors.infoPanel
            SymbolIcon {
                anchors.centerIn: parent
                name: row.symbol
                size: 11
                color: Colors.accentInk
            }
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: Format.name(row.name)
                color: Colors.primary
                font.pixelSize: 13
                font.weight: Font.Medium
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Text {
                textFormat: Text.PlainText
                text: Format.name(row.folder)
                color: Colors.secondary
                font.pixelSize: 11
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        PlainButton {
            objectName: "revealButton"
            symbol: "magnifyingglass"
            help: "Reveal in Files"
            compact: true
            opacity: hover.hovered || activeFocus ? 1 : 0
            Accessible.ignored: opacity === 0
            onClicked: row.revealRequested()
        }
        Text {
            textFormat: Text.PlainText
            text: row.sizeText
            color: Colors.primary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignRight
            Layout.minimumWidth: 70
            Accessible.ignored: true
        }
    }
}
