// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quillmoor

// The one push button of the app, in four looks (use the named files: ProminentButton,
// BorderedButton, PlainButton, and PlainButton { link: true }):
// - "prominent": accent fill, white text: the one action a view expects;
// - "bordered": control fill with a hairline border: every other button;
// - "plain": no chrome until hovered or pressed: toolbar and row actions;
// - "link": accent text, underlined while hovered.
// `symbol` puts an icon of the set before the text (alone when there is no text: give it `help`,
// which becomes the tool tip and the accessible name). Tab reaches it and shows the focus ring;
// Space presses it, Return too.
T.Button {
    id: control

    property string look: "bordered"
    property string symbol: ""
    property string help: ""
    property bool compact: false
    // A prominent button whose action deletes: red instead of the accent.
    property bool destructive: false
    // Work the button started is running: a small spinner before the text.
    property bool busy: false
    // False for a button Return must not press (only a click or Space does): the key goes on to
    // what holds the button, which may take it for its own default or swallow it.
    property bool pressesOnReturn: true
    // False while what the button opened (its menu) is up: the tip would cover it.
    property bool tipAllowed: true
    // The widest text the button shows, for a text whose figures change ("Move 999.99 GB to
    // Trash…"): the button keeps that width, so the buttons beside it stay where the pointer is.
    property string widestText: ""
    // A shorter text for a button too narrow for its own: the label shows whole or says less
    // ("Uninstall…" for "Uninstall <a long name>…"), never cut; the whole text is the tool tip.
    property string shortText: ""
    readonly property bool showsShortText: shortText !== "" && whole.implicitWidth > availableWidth - content.iconSpace

    readonly property bool chromeless: look === "plain" || look === "link"
    // A prominent button that cannot act drops its accent, as a bordered one: a faded accent
    // still reads as the way forward, and in dark mode it stays the brightest thing on screen.
    readonly property bool accented: look === "prominent" && enabled
    readonly property color ink: accented ? Colors.onAccent
                               : look === "link" ? Colors.accentInk
                               : Colors.primary

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topPadding: 3
    bottomPadding: 3
    leftPadding: look === "link" ? 2 : text === "" ? 6 : (compact ? 9 : 12)
    rightPadding: leftPadding
    spacing: 6
    font.pixelSize: compact ? 12 : 13
    font.weight: look === "prominent" ? Font.DemiBold : Font.Normal
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45

    Accessible.role: look === "link" ? Accessible.Link : Accessible.Button
    Accessible.name: text !== "" ? text : help
    Accessible.description: text !== "" ? help : ""
    Accessible.onPressAction: control.clicked()

    // A button its own action disables (Scan Again while the scan runs) drops the keyboard to the
    // window; enabled again, it takes the keyboard back, ring and all, unless it has gone
    // elsewhere meanwhile.
    property int keyboardReason: Qt.OtherFocusReason
    property bool keyboardLost: false
    onActiveFocusChanged: {
        if (activeFocus) {
            // Given back by Qt as it is enabled again (its scope still points at it), but as if
            // not by keyboard: the ring would stay off.
            if (keyboardLost) focusReason = keyboardReason
            else keyboardReason = focusReason
            keyboardLost = false
        } else if (!enabled) {
            keyboardLost = true
        }
    }
    // Not given back by Qt (the focus fell to a scope above): taken back while the focus is still
    // where it fell, one of the button's own holders.
    onEnabledChanged: {
        if (!enabled || !keyboardLost) return
        keyboardLost = false
        const now = Window.activeFocusItem
        let holder = control.parent
        while (holder && holder !== now) holder = holder.parent
        if (!now || holder === now) forceActiveFocus(keyboardReason)
    }

    Keys.onReturnPressed: (event) => { if (control.pressesOnReturn) control.clicked(); else event.accepted = false }
    Keys.onEnterPressed: (event) => { if (control.pressesOnReturn) control.clicked(); else event.accepted = false }

    // A text cut short shows in full as the tool tip.
    AppToolTip {
        objectName: "buttonTip"
        shown: control.tipAllowed && hovered && (help !== "" || label.truncated || control.showsShortText)
        text: help !== "" ? help : control.text
    }

    contentItem: Item {
        id: content
        // The whole text's width, so a button is as wide as its text wherever it has the room;
        // squeezed narrower, the text is cut short inside it rather than running past its ends.
        readonly property real iconSpace: (icon.visible ? icon.width + (label.visible ? row.spacing : 0) : 0)
                                          + (spinner.visible ? spinner.width + row.spacing : 0)
        implicitWidth: iconSpace + (label.visible ? Math.max(label.implicitWidth, whole.implicitWidth,
                                                             Math.ceil(widest.advanceWidth)) : 0)
        implicitHeight: row.implicitHeight
        TextMetrics {
            id: widest
            font: control.font
            text: control.widestText
        }
        // The whole text as the label would lay it out, measured only when there is a shorter one.
        Text {
            id: whole
            visible: false
            textFormat: Text.PlainText
            text: control.shortText !== "" ? control.text : ""
            font: control.font
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: control.busy ? 7 : control.spacing
            BusyIndicator {
                id: spinner
                objectName: "buttonSpinner"
                visible: control.busy
                running: control.busy
                anchors.verticalCenter: parent.verticalCenter
                width: control.compact ? 12 : 14
                height: width
                padding: 0
                palette.dark: control.ink
                Accessible.ignored: true
            }
            Icon {
                id: icon
                visible: control.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: control.symbol
                color: control.ink
                size: control.compact ? 12 : 14
            }
            Text {
                id: label
                textFormat: Text.PlainText
                visible: control.text !== ""
                width: Math.max(0, Math.min(implicitWidth, control.availableWidth - content.iconSpace))
                anchors.verticalCenter: parent.verticalCenter
                text: control.showsShortText ? control.shortText : control.text
                font: control.font
                color: control.ink
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Rectangle {
            // The link's underline, only while the pointer is on it.
            visible: control.look === "link" && control.hovered
            anchors.left: row.left
            anchors.right: row.right
            anchors.top: row.bottom
            height: 1
            color: control.ink
        }
    }

    background: Rectangle {
        implicitWidth: control.chromeless ? 0 : (control.compact ? 22 : 28)
        implicitHeight: control.compact ? 22 : 28
        radius: 6
        color: control.accented
               ? (control.destructive ? (control.down ? Colors.destructivePressed : Colors.destructive)
                                      : (control.down ? Colors.accentPressed : Colors.accent))
             : control.look === "bordered" || control.look === "prominent"
               ? (control.down ? Colors.controlFillPressed : Colors.controlFill)
             : control.look === "plain" && (control.down || control.hovered) ? Colors.hoverWash
             : Colors.clear
        border.width: control.look === "bordered" || (control.look === "prominent" && !control.accented) ? 1 : 0
        border.color: Colors.controlBorder
        Behavior on color { ColorAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }

        FocusRing {
            anchors.fill: parent
            innerRadius: parent.radius
            shown: control.visualFocus
        }
    }
}
