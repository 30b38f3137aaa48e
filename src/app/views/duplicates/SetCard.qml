// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One set of identical copies: a header (named after the kept copy, its kind, how many copies of
// what size, what moving the others frees) that opens and closes the card, and one row per copy.
Item {
    id: card

    required property int index
    required property string key
    required property string name
    required property string kind
    required property double copiesRevision
    required property string folder
    required property bool shares
    property QtObject vm

    // The header's texts, read from the screen again when the set's copies change.
    readonly property var texts: vm ? (copiesRevision, vm.cardTextsOf(key)) : ({})
    readonly property string copiesText: texts.copies || ""
    readonly property string amountText: texts.amount || ""
    readonly property string accessibleName: texts.accessibleName || ""

    readonly property bool expanded: vm ? (vm.expandedRevision, vm.allOpen, vm.isExpanded(key)) : false
    // Only a card that can close is a control: with every card open for good its header is a
    // title, with no chevron and no place in the Tab order.
    readonly property bool folds: vm ? !vm.allOpen : false

    // The keyboard on the card's first control, its focus ring showing: the header when it folds,
    // else the first of its copies' controls.
    function focusFirst() {
        if (folds) {
            header.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        const next = header.nextItemInFocusChain(true)
        if (!next || !card.contains(card.mapFromItem(next, 0, 0))) return false
        next.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    implicitHeight: column.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Colors.primary
        opacity: 0.03
    }

    Column {
        id: column
        width: parent.width

        Item {
            id: header
            objectName: "setHeader"
            width: parent.width
            height: 50
            activeFocusOnTab: card.folds
            Accessible.role: card.folds ? Accessible.Button : Accessible.StaticText
            Accessible.name: card.accessibleName
            Accessible.description: !card.folds ? "" : card.expanded ? "Hide copies" : "Show copies"
            Accessible.onPressAction: if (card.folds) card.vm.toggleExpanded(card.key)
            Keys.onSpacePressed: card.vm.toggleExpanded(card.key)
            Keys.onReturnPressed: card.vm.toggleExpanded(card.key)
            TapHandler { enabled: card.folds; onTapped: card.vm.toggleExpanded(card.key) }
            FocusRing { anchors.fill: parent; shown: header.activeFocus }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 10
                Item {
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    Icon {
                        objectName: "setChevron"
                        visible: card.folds
                        anchors.centerIn: parent
                        name: "chevron.right"
                        size: 10
                        color: Colors.secondary
                        rotation: card.expanded ? 90 : 0
                        Behavior on rotation {
                            enabled: !Motion.reduced
                            NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing }
                        }
                    }
                }
                KindTile { id: kindTile; kind: card.kind }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    // The name, then the kept copy's folder: sets of files named alike differ there.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            objectName: "setName"
                            // The name keeps its whole width while the row has room for it: only
                            // the folder beside it stretches and gives way, down to a short stub.
                            Layout.preferredWidth: Math.ceil(implicitWidth)  // whole pixels, or a fraction cuts it
                            // A name wider than the row is cut, beside a stub of the folder. Read
                            // from the header's fixed parts, never from this row's own width.
                            Layout.maximumWidth: Math.max(0, header.width - 24 - 14 - kindTile.width - 3 * 10
                                                             - amountLabel.implicitWidth - 6 - 60)
                            text: Format.name(card.name)
                            color: Colors.primary
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideMiddle
                        }
                        Text {
                            id: setFolder
                            textFormat: Text.PlainText
                            objectName: "setFolder"
                            Layout.fillWidth: true
                            Layout.preferredWidth: Math.min(implicitWidth, 60)
                            text: Format.name(card.folder)
                            color: Colors.secondary
                            font.pixelSize: 12
                            elide: Text.ElideMiddle
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: card.copiesText
                        color: Colors.secondary
                        font.pixelSize: 12
                    }
                }
                Text {
                    id: amountLabel
                    textFormat: Text.PlainText
                    objectName: "setAmount"
                    text: card.amountText
                    color: card.shares ? Colors.secondary : Colors.primary
                    font.pixelSize: card.shares ? 12 : 13
                    font.weight: card.shares ? Font.Normal : Font.DemiBold
                    HoverHandler { id: sharesHover; enabled: card.shares }
                    AppToolTip { shown: card.shares && sharesHover.hovered; text: "These copies are clones: they use the same space on disk, so removing one frees almost nothing." }
                }
            }
        }

        Rectangle {
            visible: card.expanded
            x: 12
            width: parent.width - 24
            height: 1
            color: Colors.separator
        }

        Column {
            visible: card.expanded
            width: parent.width
            topPadding: 2
            bottomPadding: 2
            Repeater {
                // Read from the screen only while open, and again when the set's copies change.
                model: card.expanded ? (card.copiesRevision, card.vm.copiesOf(card.key)) : []
                delegate: CopyRow {
                    width: column.width
                    vm: card.vm
                    setKey: card.key
                }
            }
        }
    }
}
