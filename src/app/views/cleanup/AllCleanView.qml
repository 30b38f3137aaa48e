// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// What the cleanup screen shows when nothing safe is left to clean: a tick, what was freed today
// and the free space, what stays that no clean can take, "Checking again…" while a scan runs, the
// findings still worth a look (their tick boxes tick the whole finding), the findings never
// touched, and Undo of the last clean. Ticks and Undo leave through the signals.
ScrollView {
    id: view

    property QtObject session
    // Its figures: by default its own over `session`; a gallery hands in a prepared one.
    property AllCleanModel model: own
    // Set once the screen is on screen; drives the tick's entrance.
    property bool shown: false
    // The user is on this screen: the pointer over the list of findings still worth a look, or
    // the keyboard on one of its tick boxes or its link.
    readonly property bool userOnList: worthHover.hovered || view.activeFocus

    signal toggle(string findingId)
    signal undo()

    contentWidth: availableWidth
    implicitWidth: 760
    implicitHeight: 640
    // Only Tab puts the keyboard here, on a tick box or the link: a click keeps it where it was.
    focusPolicy: Qt.NoFocus

    // Scrolls `item` into view: Tab to a tick box or the link below the fold shows it.
    function reveal(item) {
        const flick = view.contentItem
        if (!flick || !item) return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const margin = 8
        if (top - margin < flick.contentY)
            flick.contentY = Math.max(0, top - margin)
        else if (top + item.height + margin > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), top + item.height + margin - flick.height)
    }

    // The keyboard to the tick box of `findingId` (the first one when it has none here).
    function focusFinding(findingId) {
        let first = null
        for (let i = 0; i < worthRows.count; ++i) {
            const row = worthRows.itemAt(i)
            if (!row || !row.selectable) continue
            if (!first) first = row
            if (row.findingId === findingId) { row.focusCheck(); return }
        }
        if (first) first.focusCheck()
    }

    AllCleanModel {
        id: own
        objectName: "allCleanModel"
        session: view.session
    }

    // Once on screen, the entrance runs.
    Component.onCompleted: Qt.callLater(() => { view.shown = true })

    ColumnLayout {
        width: view.availableWidth
        spacing: 0

        // ---- Summary
        ColumnLayout {
            objectName: "allCleanSummary"
            Layout.fillWidth: true
            // A layout of fixed-size parts would otherwise be no wider than its widest part.
            Layout.maximumWidth: Number.POSITIVE_INFINITY
            Layout.topMargin: 34
            Layout.bottomMargin: 26
            spacing: 0
            Accessible.role: Accessible.StaticText
            Accessible.name: "Nothing left to clean safely. " + freedLine.plain
                + (view.model.stayText !== "" ? ". " + view.model.stayText : "")

            SuccessCheck {
                objectName: "allCleanCheck"
                Layout.alignment: Qt.AlignHCenter
                shown: view.shown
                size: 64
                glyphSize: 28
                fromScale: 0.5
            }
            Text {
                objectName: "allCleanTitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                text: "Nothing left to clean safely"
                font.pixelSize: 22
                font.bold: true
                font.letterSpacing: -0.4
                color: Colors.primary
                Accessible.ignored: true
            }
            Row {
                id: freedLine
                objectName: "freedLine"
                readonly property string plain: view.model.freedTodayText !== ""
                    ? "You got back " + view.model.freedTodayText + " today · " + view.model.freeNowText + " free now"
                    : view.model.freeNowText + " free now"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 5
                Accessible.ignored: true
                Text {
                    visible: view.model.freedTodayText !== ""
                    text: "You got back "
                    font.pixelSize: 13
                    color: Colors.secondary
                }
                Text {
                    textFormat: Text.PlainText
                    visible: view.model.freedTodayText !== ""
                    text: view.model.freedTodayText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colors.primary
                }
                Text {
                    textFormat: Text.PlainText
                    text: (view.model.freedTodayText !== "" ? " today · " : "") + view.model.freeNowText + " free now"
                    font.pixelSize: 13
                    color: Colors.secondary
                }
            }
            // What stays that no clean can take, and why: the disk may still be full.
            Text {
                objectName: "stayLine"
                textFormat: Text.PlainText
                visible: text !== ""
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                Layout.maximumWidth: Math.min(680, view.availableWidth - 44)
                text: view.model.stayText
                // Wrapped, never cut: a cut in the middle would take the path's last name and the
                // start of the reason.
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                color: Colors.secondary
                Accessible.ignored: true
            }
            // Used on the left, free on the right.
            Item {
                objectName: "allCleanBar"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                implicitWidth: 360
                implicitHeight: 10
                Accessible.ignored: true
                Rectangle {
                    anchors.left: parent.left
                    width: Math.max(0, parent.width - free.width - (free.width > 0 ? 2 : 0))
                    height: parent.height
                    radius: 4
                    color: Colors.diskBar.elseColor
                }
                Rectangle {
                    id: free
                    anchors.right: parent.right
                    width: parent.width * view.model.freeShare
                    height: parent.height
                    radius: 4
                    color: Colors.diskBar.freedColor
                    Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                }
            }
            Row {
                objectName: "checkingAgain"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                spacing: 6
                opacity: view.model.checking ? 1 : 0
                Accessible.ignored: !view.model.checking
                Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                BusyIndicator {
                    running: view.model.checking
                    width: 14
                    height: 14
                    // The default inset would leave a speck of a 14 px spinner.
                    padding: 0
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Checking again…"
                    font.pixelSize: 12
                    color: Colors.secondary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // ---- Still worth a look
        Text {
            textFormat: Text.PlainText
            objectName: "worthHeader"
            visible: view.model.worth.count > 0
            Layout.leftMargin: 26
            Layout.rightMargin: 26
            Layout.bottomMargin: 8
            text: view.model.worthHeader
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
            color: Colors.secondary
        }
        Card {
            objectName: "worthCard"
            visible: view.model.worth.count > 0
            padding: 0
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            HoverHandler { id: worthHover }
            Column {
                width: parent.width
                topPadding: 4
                bottomPadding: 4
                leftPadding: 6
                rightPadding: 6
                Repeater {
                    id: worthRows
                    model: view.model.worth
                    delegate: Column {
                        id: worthRow
                        required property int index
                        required property string findingId
                        required property string title
                        required property string detail
                        required property string sizeText
                        required property string ofText
                        required property string checkState
                        required property bool selectable
                        required property var colorValue
                        required property var inkLight
                        required property bool keep
                        required property string safety
                        required property string symbol
                        width: parent.width - 12
                        function focusCheck() { finding.focusCheck() }
                        Rectangle {
                            visible: worthRow.index > 0
                            x: 64
                            width: parent.width - 64
                            height: 1
                            color: Colors.cardBorder
                        }
                        // Each tick box is a Tab stop: Space ticks it, and the row shows the
                        // ring the findings list shows on its cursor row.
                        FindingRow {
                            id: finding
                            objectName: "worth-" + worthRow.findingId
                            checkTabStop: true
                            current: checkFocused
                            onCheckFocusedChanged: if (checkFocused) view.reveal(finding)
                            width: parent.width
                            findingId: worthRow.findingId
                            title: worthRow.title
                            detail: worthRow.detail
                            sizeText: worthRow.sizeText
                            ofText: worthRow.ofText
                            checkState: worthRow.checkState
                            selectable: worthRow.selectable
                            expanded: false
                            expandable: false
                            colorValue: worthRow.colorValue
                            inkLight: worthRow.inkLight
                            keep: worthRow.keep
                            safety: worthRow.safety
                            symbol: worthRow.symbol
                            onToggleAll: view.toggle(worthRow.findingId)
                        }
                    }
                }
            }
        }

        // ---- Footer: what is never touched, and Undo of the last clean
        RowLayout {
            objectName: "allCleanFooter"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 26
            Layout.rightMargin: 26
            Layout.bottomMargin: 20
            spacing: 12
            Text {
                textFormat: Text.PlainText
                objectName: "keepLine"
                visible: text !== ""
                Layout.fillWidth: true
                text: view.model.keepText
                elide: Text.ElideMiddle
                font.pixelSize: 12
                color: Colors.secondary
            }
            Item { Layout.fillWidth: view.model.keepText === "" }
            LinkButton {
                objectName: "undoLastClean"
                text: "Undo last clean"
                fontSize: 11.5
                shownWhen: view.model.canUndo
                help: view.model.undoHelp
                onActivated: view.undo()
                onActiveFocusChanged: if (activeFocus) view.reveal(this)
            }
        }
    }
}
