// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The outcome strip of picked files moved to the Trash or put back: its tone, sentence, Undo or
// Try Again and lines come from the `outcome` the screen's view model built with the pick rules.
// Undo and Try Again both ask to put the batch back (`undo`).
OutcomeStrip {
    id: pickStrip

    property OutcomeModel outcome
    signal undo()

    tone: outcome ? outcome.tone : ""
    text: outcome ? outcome.text : ""
    actionTitle: outcome && outcome.hasAction ? outcome.actionTitle : ""
    actionHelp: outcome && outcome.hasAction ? outcome.actionHelp : ""
    lines: outcome ? outcome.lines : []
    linePaths: outcome ? outcome.linePaths : []
    onActionTriggered: pickStrip.undo()
}
