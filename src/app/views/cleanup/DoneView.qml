// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The results of a clean, laid over the cleanup screen until the user leaves it: a tick (none, and
// the reasons open, when nothing could be cleaned), the headline counting up to the bytes freed,
// free space now against before (a sentence and a bar that grows), deleting this clean's Trash
// items for good and what that left there, the skipped items with their reasons, a note when the
// undo record was not saved, Undo (Ctrl+Z) and a way back to what is left. Its figures come from
// `result`; its actions leave through the signals.
Rectangle {
    id: view

    required property DoneModel result
    // Set once the screen is on screen; every entrance animation follows from it.
    property bool shown: false
    // The skipped items' list is open.
    property alias skippedOpen: skipped.open
    // How far the headline has counted up, 0 to 1.
    property real roll: 0

    signal undo()
    signal emptyTrashed()
    signal review()

    color: Colors.windowBackground
    implicitWidth: 640
    implicitHeight: 560

    onShownChanged: {
        if (!shown) return
        if (Motion.reduced) roll = 1
        else rollUp.start()
    }
    NumberAnimation {
        id: rollUp
        target: view
        property: "roll"
        from: 0
        to: 1
        duration: Motion.numberDuration
        easing: Motion.numberEasing
    }

    // Swallows clicks and wheels meant for the findings underneath.
    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: (wheel) => wheel.accepted = true }

    // A screen reader names the results by their headline as the keyboard comes into them.
    Accessible.role: Accessible.Pane
    Accessible.name: view.result.headlineText

    // Once on screen, the entrance runs, and the keyboard goes to the first action: nothing under
    // the results takes it, so Tab would start over from the window.
    Component.onCompleted: Qt.callLater(() => { view.shown = true; view.takeKeyboard() })
    function takeKeyboard() {
        for (const action of [emptyLink, disclosure, undoButton, reviewButton]) {
            if (action.visible && action.enabled && action.activeFocusOnTab) {
                action.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+Z"
        enabled: view.result.canUndo
        onActivated: view.undo()
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 0

        // A clean that took nothing has no success to mark.
        SuccessCheck {
            objectName: "doneCheck"
            visible: !view.result.nothingCleaned
            Layout.alignment: Qt.AlignHCenter
            shown: view.shown
            size: 52
            glyphSize: 24
            fromScale: 0.4
        }

        Text {
            textFormat: Text.PlainText
            id: headline
            objectName: "doneHeadline"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: view.result.nothingCleaned ? 0 : 14
            Layout.maximumWidth: room
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            // Lines break between the headline's parts, never leaving a " · " at a line's end.
            readonly property real room: Math.min(520, column.width)
            text: {
                const whole = view.result.headlineShown
                const shown = view.result.headlineLarge && view.roll < 1 ? view.result.headlineAt(view.roll) : whole
                return view.result.headlineLines(shown, font, room)
            }
            font.pixelSize: view.result.headlineLarge ? 40 : 26
            font.letterSpacing: view.result.headlineLarge ? -1 : -0.5
            font.bold: true
            color: Colors.primary
            Accessible.role: Accessible.Heading
            Accessible.name: view.result.headlineText
            Behavior on font.pixelSize { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
            // Under Reduce Motion a new wording fades in instead of counting.
            onTextChanged: if (Motion.reduced && view.shown) crossFade.restart()
            NumberAnimation {
                id: crossFade
                target: headline
                property: "opacity"
                from: 0
                to: 1
                duration: Motion.fadeDuration
                easing: Motion.fadeEasing
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "doneFree"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: view.result.freeText
            font.pixelSize: 13
            color: Colors.secondary
        }

        Rectangle {
            id: track
            objectName: "doneBar"
            // Only when the clean freed something: a bar of nothing would claim a gain.
            visible: view.result.barShown
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            implicitWidth: 320
            implicitHeight: 12
            radius: 6
            color: Colors.diskBar.elseColor
            clip: true
            Accessible.ignored: true
            Rectangle {
                objectName: "doneBarFill"
                anchors.right: parent.right
                height: parent.height
                radius: 6
                width: track.width * (view.shown ? view.result.nowShare : view.result.beforeShare)
                color: Colors.diskBar.freedColor
                Behavior on width { NumberAnimation { duration: Motion.numberDuration; easing: Motion.numberEasing } }
            }
        }

        LinkButton {
            id: emptyLink
            objectName: "emptyTrashed"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            text: "Empty these from Trash"
            fontSize: 12.5
            shownWhen: view.result.canEmpty
            onActivated: confirmEmpty.open()
        }

        // What the delete from the Trash left there, and why.
        Text {
            textFormat: Text.PlainText
            objectName: "emptyNote"
            visible: text !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.maximumWidth: 480
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.result.emptyNote
            font.pixelSize: 12
            color: Colors.secondary
        }

        // The skipped items, collapsed at first.
        ColumnLayout {
            id: skipped
            objectName: "skipped"
            visible: view.result.failures.count > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.preferredWidth: 420
            Layout.maximumWidth: 420
            spacing: 4
            // Open at first when they are all the clean has to tell.
            property bool open: view.result.nothingCleaned

            Text {
                textFormat: Text.PlainText
                id: disclosure
                objectName: "skippedToggle"
                text: (skipped.open ? "\u25BE " : "\u25B8 ") + view.result.failuresLabel
                font.pixelSize: 12
                color: Colors.primary
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: view.result.failuresLabel
                Accessible.onPressAction: skipped.open = !skipped.open
                Keys.onSpacePressed: skipped.open = !skipped.open
                Keys.onReturnPressed: skipped.open = !skipped.open
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: skipped.open = !skipped.open }
                FocusRing {
                    anchors.fill: parent
                    innerRadius: 3
                    shown: disclosure.activeFocus
                }
            }
            ListView {
                objectName: "skippedList"
                visible: skipped.open
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight + 8, 120)
                topMargin: 4
                bottomMargin: 4
                clip: true
                spacing: 4
                model: view.result.failures
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                // The path gives way first, cut in the middle; the reason shows whole, on one line
                // when the row has room for it, else wrapped: never cut.
                delegate: RowLayout {
                    id: failure
                    required property string path
                    required property string reason
                    width: ListView.view.width
                    spacing: 8
                    Text {
                        id: failurePath
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.minimumWidth: Math.min(implicitWidth, 80)
                        Layout.alignment: Qt.AlignBaseline
                        text: Format.name(failure.path)
                        elide: Text.ElideMiddle
                        font.pixelSize: 11
                        font.family: "monospace"
                        color: Colors.primary
                    }
                    Text {
                        objectName: "skippedReason"
                        textFormat: Text.PlainText
                        Layout.leftMargin: 8
                        // Only what the path's least width leaves; short of that it keeps its own.
                        readonly property real room: failure.width - failurePath.Layout.minimumWidth - failure.spacing - 8
                        Layout.minimumWidth: Math.min(implicitWidth, room)
                        Layout.maximumWidth: room
                        Layout.alignment: Qt.AlignBaseline
                        text: failure.reason
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Colors.secondary
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "reclaimNote"
            visible: view.result.reclaiming
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: view.result.reclaimNote
            font.pixelSize: 12
            color: Colors.secondary
        }

        Text {
            textFormat: Text.PlainText
            objectName: "ledgerNote"
            visible: text !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.maximumWidth: 480
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.result.ledgerNote
            font.pixelSize: 12
            color: Colors.secondary
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            spacing: 8
            // Undo keeps its help while disabled: the hover is taken by the wrapper.
            Item {
                implicitWidth: undoButton.implicitWidth
                implicitHeight: undoButton.implicitHeight
                BorderedButton {
                    id: undoButton
                    objectName: "doneUndo"
                    anchors.fill: parent
                    text: "Undo"
                    enabled: view.result.canUndo
                    onClicked: view.undo()
                    Accessible.description: view.result.undoHelp
                }
                HoverHandler { id: undoHover }
                AppToolTip {
                    objectName: "doneUndoHelp"
                    shown: undoHover.hovered
                    text: view.result.undoHelp
                }
            }
            BorderedButton {
                id: reviewButton
                objectName: "doneReview"
                text: "Review what's left"
                onClicked: view.review()
            }
        }
    }

    AlertDialog {
        id: confirmEmpty
        objectName: "confirmEmpty"
        keyboardAfter: reviewButton
        title: view.result.emptyTitle
        message: "This can't be undone."
        acceptText: "Delete"
        rejectText: "Cancel"
        destructive: true
        onConfirmed: { view.result.confirmEmpty(); view.emptyTrashed() }
    }
}
