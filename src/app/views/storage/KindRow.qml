// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One row of the Documents breakdown, set in from the category rows: the group's symbol on an
// accent tile, its title with the count and largest item, the size ("about" for the remainder)
// and a chevron when the row opens the page of its files. Rows that do not open take no input
// but still show their tooltip.
AbstractButton {
    id: row

    required property string title
    required property string detail
    required property string sizeText
    required property bool about
    required property string symbol
    required property string tooltip
    required property bool opens
    signal activated()

    enabled: opens
    hoverEnabled: true
    focusPolicy: opens ? Qt.StrongFocus : Qt.NoFocus
    implicitHeight: content.implicitHeight + 14
    Accessible.role: opens ? Accessible.Button : Accessible.StaticText
    Accessible.name: title + ", " + detail + ", " + (about ? "about " : "") + sizeText
    Accessible.description: tooltip
    AppToolTip { shown: hover.hovered && row.tooltip.length > 0; text: row.tooltip; pointerX: hover.point.position.x }
    onClicked: row.activated()
    Keys.onReturnPressed: row.activated()

    background: Rectangle {
        radius: 8
        color: Colors.infoPanel
        opacity: row.opens && (row.hovered || row.visualFocus) ? 0.75 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
    }

    // Hover is tracked for the tooltip even where the button is disabled.
    HoverHandler { id: hover }

    contentItem: RowLayout {
        id: content
        spacing: 10

        Item { Layout.preferredWidth: 20 }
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
        Text {
            textFormat: Text.PlainText
            text: row.title
            color: Colors.primary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            Accessible.ignored: true
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "\u00B7  " + row.detail
            color: Colors.secondary
            font.pixelSize: 12
            elide: Text.ElideMiddle
            Accessible.ignored: true
        }
        AboutSize {
            visible: row.about
            sizeText: row.sizeText
            size: 13
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 116
            Layout.minimumWidth: implicitWidth
            Accessible.ignored: true
        }
        Text {
            textFormat: Text.PlainText
            visible: !row.about
            text: row.sizeText
            color: Colors.primary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 116
            Layout.minimumWidth: implicitWidth
            Accessible.ignored: true
        }
        Item {
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            SymbolIcon {
                anchors.centerIn: parent
                visible: row.opens
                name: "chevron.right"
                size: 9
                color: Colors.tertiary
            }
        }
    }
}
