// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The zoomed folder as a list, in a card: the column header, a row per item (made only for the
// rows in view), the remainder of loose small items, and the footer with what is ticked, Reveal
// in Files and the move button. Up/Down move the cursor (kept by the view model, by row key),
// Space ticks, Return zooms in.
Card {
    id: card

    property ExploreModel vm
    // The list itself, for what hands the keyboard back to it.
    readonly property alias listView: list
    // As narrow as the card gets: its footer's buttons side by side after the empty first column,
    // Move at its widest (and a pixel each for the layout's rounding).
    readonly property real narrowest: 28 + Math.ceil(revealButton.implicitWidth) + Math.ceil(widestMove.advanceWidth)
                                      + moveButton.leftPadding + moveButton.rightPadding + 2 * footer.columnSpacing + 2

    padding: 0
    implicitHeight: 300

    ColumnLayout {
        width: card.width
        height: card.height
        spacing: 0

        ColumnHeader {
            spacing: 8
            columns: [{ text: "NAME" }, { text: "SIZE", width: 70, right: true }]
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Colors.cardBorder }

        ListView {
            id: list
            objectName: "exploreList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: ListInset.edge
            Layout.rightMargin: ListInset.edge
            topMargin: 2
            bottomMargin: 2
            clip: true
            focus: true
            activeFocusOnTab: true
            onActiveFocusChanged: card.vm.listFocused = activeFocus
            boundsBehavior: Flickable.StopAtBounds
            // Another folder's rows come as a reset: its rows take over the delegates already made.
            reuseItems: true
            model: card.vm.rows
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Items"

            delegate: FocusScope {
                id: entry
                required property int index
                required property var model
                width: list.width
                height: rows.implicitHeight
                // The list hands its keyboard to the current entry; the entry hands it to its named row.
                Column {
                    id: rows
                    width: parent.width
                    Rectangle {
                        visible: entry.index > 0
                        width: parent.width
                        height: 1
                        color: Colors.cardBorder
                        opacity: 0.5
                    }
                    ExploreRowView {
                        focus: true
                        width: parent.width
                        vm: card.vm
                        listFocused: list.activeFocus
                        index: entry.index
                        key: entry.model.key
                        name: entry.model.name
                        note: entry.model.note
                        sizeText: entry.model.sizeText
                        swatch: entry.model.swatch
                        refusal: entry.model.refusal
                        canTick: entry.model.canTick
                        problem: entry.model.problem
                        checked: entry.model.checked
                        covered: entry.model.covered
                        help: entry.model.help
                        zoomable: entry.model.zoomable
                        inOther: entry.model.inOther
                        onZoomed: list.forceActiveFocus()
                    }
                }
            }

            footer: Column {
                width: list.width
                visible: card.vm.hasRest
                height: visible ? implicitHeight : 0
                Rectangle {
                    visible: list.count > 0
                    width: parent.width
                    height: 1
                    color: Colors.cardBorder
                    opacity: 0.5
                }
                // What has no row of its own, so the rows and it add up to the folder. Hovered like
                // every row: it is read out under the chart and lights the chart's "Other", which
                // holds it; that "Other" hovered lights it too.
                Item {
                    width: parent.width
                    height: 30
                    RowHighlight {
                        hovered: restHover.hovered || card.vm.restLit
                        washOpacity: hovered ? 0.04 : 0
                    }
                    HoverHandler {
                        id: restHover
                        onHoveredChanged: card.vm.hoverRest(hovered)
                    }
                    RowLayout {
                        objectName: "restRow"
                        x: ListInset.text
                        width: parent.width - 2 * ListInset.text
                        height: 30
                        spacing: 8
                        Accessible.role: Accessible.StaticText
                        Accessible.name: card.vm.restLabel + ", " + card.vm.restText
                        Item { Layout.preferredWidth: 22; Layout.preferredHeight: 1 }
                        Rectangle { Layout.preferredWidth: 10; Layout.preferredHeight: 10; radius: 3; color: card.vm.restSwatch }
                        Text {
                            objectName: "restLabel"
                            textFormat: Text.PlainText
                            text: card.vm.restLabel
                            font.pixelSize: 13
                            color: Colors.secondary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: card.vm.restText
                            Layout.preferredWidth: 70
                            horizontalAlignment: Text.AlignRight
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Colors.secondary
                        }
                    }
                }
            }

            // The remainder is read after the rows, where it is drawn.
            ReadLast { item: list.footerItem }

            Keys.onPressed: (event) => cursor.press(event)
            ListCursor {
                id: cursor
                view: list
                viewModel: card.vm
                cursorKey: card.vm.cursor
                keys: ({ [Qt.Key_Up]: ExploreModel.KeyUp, [Qt.Key_Down]: ExploreModel.KeyDown,
                         [Qt.Key_Space]: ExploreModel.KeySpace, [Qt.Key_Return]: ExploreModel.KeyReturn,
                         [Qt.Key_Enter]: ExploreModel.KeyReturn })
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Colors.cardBorder }

        GridLayout {
            id: footer
            // Too narrow for the sentence beside both buttons at their widest (a small window),
            // the sentence takes a line of its own above them.
            readonly property bool stacked: width < 120 + revealButton.implicitWidth + widestMove.advanceWidth
                                                    + moveButton.leftPadding + moveButton.rightPadding + 2 * columnSpacing
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            columnSpacing: 8
            rowSpacing: 8
            TextMetrics {
                id: widestMove
                font: moveButton.font
                text: card.vm.widestMoveText
            }
            // Small enough, with the buttons compact, that the sentence and both buttons, each
            // whole, share one line at the width the window opens with; beside the buttons of a
            // narrower window the sentence takes two lines, not an ellipsis.
            Text {
                textFormat: Text.PlainText
                objectName: "exploreStatus"
                text: card.vm.statusText
                font.pixelSize: 11
                color: Colors.secondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.row: 0
                Layout.column: 0
                Layout.columnSpan: footer.stacked ? 3 : 1
                Layout.fillWidth: true
                // Across the buttons' columns, its length must not widen them.
                Layout.preferredWidth: footer.stacked ? 0 : -1
            }
            Item { visible: footer.stacked; Layout.row: 1; Layout.column: 0; Layout.fillWidth: true }
            // Move grows to the left as its figure does, and Reveal, last, keeps its place. Both
            // keep to the card's bottom edge: a sentence taller for a moment ("checking…" taking
            // a second line) grows the footer upwards, not the buttons.
            ProminentButton {
                id: moveButton
                Layout.row: footer.stacked ? 1 : 0
                Layout.column: 1
                Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                objectName: "moveButton"
                compact: true
                text: card.vm.moveText
                enabled: card.vm.selectionCount > 0 && card.vm.ready
                onClicked: card.vm.requestMove()
            }
            BorderedButton {
                id: revealButton
                Layout.row: footer.stacked ? 1 : 0
                Layout.column: 2
                Layout.alignment: Qt.AlignBottom
                objectName: "revealButton"
                compact: true
                text: "Reveal in Files"
                enabled: card.vm.canReveal
                onClicked: card.vm.revealSelection()
            }
        }
    }
}
