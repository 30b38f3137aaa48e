// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// A list card's column header, put above the list in the card's column: small capitals as far in
// as the rows' text (`ListInset`), after a gap as wide as what leads each row (its tick box or
// icon), so each label sits over its column.
RowLayout {
    id: header

    // The labels in order, each { text, width }: no width for the one column that takes the rest
    // of the row, `right: true` for a column of figures.
    property var columns: []
    // The labels made for `columns`. A change of columns is taken up after the layout pass that
    // made it (a card narrowed by the window's layout dropping a column): labels made during that
    // pass would be left where they were made, over one another.
    property var madeColumns: []
    onColumnsChanged: Qt.callLater(() => header.madeColumns = header.columns)
    Component.onCompleted: madeColumns = columns
    // The width of what leads each row before its first column.
    property real lead: 22

    objectName: "columnHeader"
    Layout.fillWidth: true
    Layout.leftMargin: ListInset.edge + ListInset.text
    Layout.rightMargin: ListInset.edge + ListInset.text
    Layout.topMargin: 10
    Layout.bottomMargin: 7
    spacing: 10
    Accessible.ignored: true

    Item { Layout.preferredWidth: header.lead; Layout.preferredHeight: 1 }
    Repeater {
        model: header.madeColumns
        delegate: Text {
            required property var modelData
            text: modelData.text
            textFormat: Text.PlainText
            Layout.fillWidth: modelData.width === undefined
            Layout.preferredWidth: modelData.width === undefined ? -1 : modelData.width
            horizontalAlignment: modelData.right ? Text.AlignRight : Text.AlignLeft
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.45
            color: Colors.secondary
        }
    }
}
