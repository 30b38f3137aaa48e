// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// What a screen shows of its PickFlow (`vm.pick`): the strip of a move in progress, the strip of
// its outcome with Undo, and the Move-to-Trash sheet. A screen that moves picks adds one line to
// its column, `PickFlowView { pick: vm.pick; name: "largeFiles" }`; its items are named
// `<name>Progress`, `<name>PickStrip` and `<name>Confirm`. It takes no room while neither strip
// shows. The properties below are for a screen whose strips say more than its flow (a tab that
// hides them, another action's progress in the same strip, its own Undo or sheet).
ColumnLayout {
    id: block

    required property PickFlow pick
    property string name
    property string outcomeName: name + "PickStrip"
    // The screen shows the strips now (its tab or view).
    property bool shown: true
    property bool progressShown: shown && pick.state === "progress"
    property bool outcomeShown: shown && pick.state === "pick"
    property string progressText: pick.progressText
    property ActionProgress progress: pick.progress
    property bool busy: pick.busy
    // What Undo (and Try Again) does when it is not the flow's own undo.
    property var undoAction: null
    // False for a screen whose sheet is its own.
    property bool confirms: true
    // What takes the keyboard after the sheet when the control that opened it cannot: the list.
    property Item keyboardAfter: null

    Layout.fillWidth: true
    spacing: 0
    visible: progressShown || outcomeShown

    ActionProgressStrip {
        objectName: block.name + "Progress"
        visible: block.progressShown
        Layout.fillWidth: true
        text: block.progressText
        progress: block.progress
    }
    // The strip of the move's outcome (with its Undo).
    readonly property Item outcomeStrip: outcomeStrip
    PickOutcomeStrip {
        id: outcomeStrip
        objectName: block.outcomeName
        visible: block.outcomeShown
        Layout.fillWidth: true
        outcome: block.pick.outcome
        busy: block.busy
        onUndo: block.undoAction ? block.undoAction() : block.pick.undo()
        onDismissed: block.pick.dismiss()
    }

    SheetPopup {
        objectName: block.name + "Confirm"
        visible: block.confirms && block.pick.confirming
        keyboardAfter: block.keyboardAfter
        title: trashSheet.title
        message: trashSheet.description
        onClosed: if (block.pick.confirming) block.pick.cancel()
        contentItem: TrashConfirmSheet {
            id: trashSheet
            confirm: block.pick.confirm
            onCancelled: block.pick.cancel()
            onMoved: block.pick.move()
        }
    }
}
