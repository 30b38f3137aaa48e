// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The strip an action leaves when it ends: a tone icon, one sentence (verbatim), an optional
// link-style action, a dismiss button, and one detail line per item that did not go as asked.
// It keeps no state and decides nothing: `actionTriggered` and `dismissed` tell the caller, who
// hides the strip. While `busy` the action is disabled; dismissing still works.
Card {
    id: strip

    property string tone: ""            // "", "done", "warning" or "undone"
    property string text: ""
    property string actionTitle: ""     // empty: no action
    property string actionHelp: ""      // empty: no tooltip
    property var lines: []              // texts, in order
    property var linePaths: []          // the whole path of each line, for its tooltip
    property bool busy: false

    signal actionTriggered()
    signal dismissed()

    padding: 0
    Accessible.role: Accessible.Grouping
    Accessible.name: text

    // Gives the keyboard to the action, or to Dismiss without one (or while it runs).
    function takeKeyboard() {
        if (action.visible && action.enabled) action.forceActiveFocus(Qt.TabFocusReason)
        else dismiss.forceActiveFocus(Qt.TabFocusReason)
    }

    Item {
        width: strip.width
        implicitHeight: column.implicitHeight + 18

        ColumnLayout {
            id: column
            x: 12
            y: 9
            width: parent.width - 24
            spacing: 6

            RowLayout {
                id: mainRow
                spacing: 8
                Layout.fillWidth: true

                // The sentence's first line sits in the middle of the buttons beside it, and the
                // tone icon in the middle of that line, whether the sentence wraps or not.
                readonly property real firstLineTop: Math.max(0, (Math.max(dismiss.implicitHeight,
                    action.visible ? action.implicitHeight : 0) - sentenceMetrics.height) / 2)
                FontMetrics { id: sentenceMetrics; font: sentence.font }

                SymbolIcon {
                    id: toneIcon
                    objectName: "outcomeTone"
                    visible: strip.tone !== ""
                    size: 15
                    // Never squeezed by a long sentence: a narrower box would draw the icon over it.
                    Layout.minimumWidth: implicitWidth
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: mainRow.firstLineTop + (sentenceMetrics.height - implicitHeight) / 2
                    name: strip.tone === "done" ? "checkmark.circle.fill"
                        : strip.tone === "warning" ? "exclamationmark.triangle.fill" : "arrow.uturn.backward.circle.fill"
                    color: strip.tone === "done" ? Colors.doneInk
                         : strip.tone === "warning" ? Colors.warningOrange : Colors.secondary
                }
                Text {
                    id: sentence
                    objectName: "outcomeText"
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: mainRow.firstLineTop
                    visible: strip.text !== ""
                    text: strip.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Colors.primary
                    // Its own width, wrapping only when the row has no more room beside the icon,
                    // the action, the gap and the dismiss button.
                    Layout.preferredWidth: Math.min(implicitWidth, room)
                    readonly property real room: Math.max(0, column.width - 8 - 8 - dismiss.implicitWidth - 8
                                                  - (toneIcon.visible ? toneIcon.implicitWidth + 8 : 0)
                                                  - (action.visible ? action.implicitWidth + 8 : 0))
                }
                PlainButton {
                    id: action
                    objectName: "outcomeAction"
                    visible: strip.actionTitle !== ""
                    enabled: !strip.busy
                    link: true
                    text: strip.actionTitle
                    help: strip.actionHelp
                    Layout.minimumWidth: implicitWidth
                    onClicked: strip.actionTriggered()
                }
                // The action gone (an Undo done) or disabled while it runs: its keyboard to Dismiss.
                KeyboardHandOn { from: action; to: dismiss }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                CloseButton {
                    id: dismiss
                    objectName: "outcomeDismiss"
                    help: "Dismiss"
                    Layout.minimumWidth: implicitWidth
                    onClicked: strip.dismissed()
                }
            }

            Repeater {
                model: strip.lines
                delegate: Text {
                    required property int index
                    required property string modelData
                    objectName: "outcomeLine" + index
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Colors.secondary
                    // A reason reads whole: cut in its middle it would lose what keeps the item.
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    HoverHandler { id: lineHover }
                    AppToolTip { shown: lineHover.hovered && index < strip.linePaths.length; text: index < strip.linePaths.length ? strip.linePaths[index] : "" }
                }
            }
        }
    }
}
