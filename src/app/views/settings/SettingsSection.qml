// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// One group of a settings form: an optional header, the rows on a card, an optional footer in
// the secondary colour that wraps under the rows.
ColumnLayout {
    id: section

    property string header: ""
    property string footer: ""
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: 6

    Text {
        textFormat: Text.PlainText
        visible: section.header.length > 0
        text: section.header
        color: Colors.primary
        font.pixelSize: 13
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 20
        radius: 8
        color: Colors.cardFill
        border.width: 1
        border.color: Colors.cardBorder

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 10
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
        }
    }

    Text {
        textFormat: Text.PlainText
        visible: section.footer.length > 0
        Layout.fillWidth: true
        text: section.footer
        color: Colors.secondary
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
