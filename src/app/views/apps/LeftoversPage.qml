// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The Leftovers tab of the Apps screen: what deleted apps left behind, ticked per app, moved to
// the Trash after a confirmation, with Undo. `navigation` (optional) holds a request to show one app's
// leftovers, set when the user follows a notification, and its minute ticks refresh "Removed about
// …"; `query` narrows the list by name.
Item {
    id: page

    property var session
    property Navigation navigation: null
    property string query: ""
    readonly property LeftoversModel model: vm

    LeftoversModel {
        id: vm
        session: page.session ? page.session : null
        focusSource: page.navigation
        query: page.query
        onScrollToRow: (index) => cursor.showIndex(index)
        onFocusList: list.forceActiveFocus()
    }
    // The list held the keyboard when it was last shown.
    property bool listHadKeyboard: false
    // Set while the keyboard waits for the strip of the move to show.
    property bool keyboardToStrip: false
    function keyboardOffTheList() {
        listHadKeyboard = false
        keyboardToStrip = true
        Qt.callLater(keyboardOnToStrip)
    }
    function keyboardOnToStrip() {
        if (!keyboardToStrip) return
        const holder = page.Window.activeFocusItem
        // The user went on meanwhile, to something shown: leave it.
        if (holder && holder.visible && holder.activeFocusOnTab && !list.isAncestorOf(holder) && holder !== list) {
            keyboardToStrip = false
            return
        }
        const strip = pickFlow.outcomeStrip
        if (!strip.visible) return  // waits for the strip (onVisibleChanged below)
        keyboardToStrip = false
        strip.takeKeyboard()
    }
    Connections {
        target: pickFlow.outcomeStrip
        function onVisibleChanged() { if (page.keyboardToStrip && pickFlow.outcomeStrip.visible) Qt.callLater(page.keyboardOnToStrip) }
    }
    Connections {
        target: vm
        // Back to a list (an Undo): nothing waits any more.
        function onListChanged() { if (vm.state === "list") page.keyboardToStrip = false }
    }
    Connections {
        target: page.navigation
        function onMinuteTicked() { vm.tickMinute() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        // ---- empty states
        ColumnLayout {
            objectName: "leftoversLooking"
            visible: vm.state === "looking"
            spacing: 10
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
            BusyIndicator { running: parent.visible; implicitWidth: 20; implicitHeight: 20; Layout.alignment: Qt.AlignHCenter }
            Text {
                text: "Looking for leftovers…"
                font.pixelSize: 13
                color: Colors.secondary
                Layout.alignment: Qt.AlignHCenter
            }
        }
        ColumnLayout {
            objectName: "leftoversNone"
            visible: vm.state === "none"
            spacing: 8
            // A layout is no wider than its children ask: it sits in the middle, not on the left.
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: true
            Item { Layout.fillHeight: true }
            Icon { name: "checkmark.circle"; size: 40; color: Colors.secondary; Layout.alignment: Qt.AlignHCenter }
            Text {
                text: "No leftovers"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Colors.primary
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                text: "Apps you deleted didn't leave anything behind."
                font.pixelSize: 13
                color: Colors.secondary
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.fillHeight: true }
        }

        // ---- header
        RowLayout {
            visible: vm.state === "list"
            spacing: 16
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 0
                Layout.alignment: Qt.AlignBottom
                Text {
                    text: "Left behind by apps you deleted"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Colors.secondary
                    Layout.bottomMargin: 4
                }
                RollingBytes {
                    objectName: "leftoversTotal"
                    mainText: vm.totalText
                    mainSize: 36
                    tracking: -0.9
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "leftoversCount"
                    text: vm.countText
                    font.pixelSize: 13
                    color: Colors.secondary
                    Layout.topMargin: 6
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                visible: vm.checkingApps
                text: "Checking apps…"
                font.pixelSize: 12
                color: Colors.secondary
                Layout.alignment: Qt.AlignBottom
            }
            ProminentButton {
                objectName: "leftoversClear"
                text: vm.clearText
                help: vm.clearHelp
                enabled: vm.canClear
                Layout.alignment: Qt.AlignBottom
                onClicked: vm.requestClear()
            }
        }

        // ---- list
        Card {
            visible: vm.state === "list"
            // Gone with its last row while its list held the keyboard (the last leftovers moved to
            // the Trash): the keyboard goes on to the strip of the move, never staying in a list
            // no one sees.
            onVisibleChanged: if (!visible && page.listHadKeyboard) page.keyboardOffTheList()
            padding: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "leftoversList"
                width: parent.width
                height: parent.height
                clip: true
                topMargin: 2
                bottomMargin: 2
                leftMargin: ListInset.edge
                rightMargin: ListInset.edge
                model: vm.rows
                activeFocusOnTab: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Accessible.role: Accessible.List
                Accessible.name: "Leftovers"
                onActiveFocusChanged: {
                    vm.listFocused = activeFocus
                    // Lost as the list hides (its effective visibility goes first): still held.
                    if (activeFocus || visible) page.listHadKeyboard = activeFocus
                }
                Keys.onPressed: (event) => cursor.press(event)
                ListCursor {
                    id: cursor
                    view: list
                    viewModel: vm
                    cursorKey: vm.cursor
                    keys: ({ [Qt.Key_Up]: LeftoversModel.KeyUp, [Qt.Key_Down]: LeftoversModel.KeyDown,
                             [Qt.Key_Space]: LeftoversModel.KeySpace, [Qt.Key_Return]: LeftoversModel.KeyReturn,
                             [Qt.Key_Enter]: LeftoversModel.KeyReturn })
                }

                add: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
                }
                remove: Transition {
                    NumberAnimation { property: "opacity"; to: 0; duration: Motion.standardDuration; easing: Motion.standardEasing }
                }
                displaced: Transition {
                    NumberAnimation { property: "y"; duration: Motion.reduced ? 0 : Motion.standardDuration; easing: Motion.standardEasing }
                }

                delegate: LeftoverRow {
                    required property var model
                    width: ListView.view.width - 2 * ListInset.edge
                    rowKey: model.key
                    kind: model.kind
                    name: model.name
                    letter: model.letter
                    detail: model.detail
                    sizeText: model.sizeText
                    checkState: model.checkState
                    help: model.help
                    indented: model.indented
                    divider: model.divider
                    expanded: model.expanded
                    tickable: model.tickable
                    stuckText: model.stuckText
                    ringShown: vm.listFocused && vm.cursor === model.key
                    onTapped: {
                        list.forceActiveFocus()
                        if (kind === "small") vm.tapSmall()
                        else vm.tapGroup(rowKey)
                    }
                    onToggled: kind === "small" ? vm.toggleSmall() : vm.toggleGroup(rowKey)
                    onRevealRequested: vm.reveal(rowKey)
                }
            }
        }

        // ---- strips
        OutcomeStrip {
            objectName: "leftoversNothingLeft"
            visible: vm.pick.state !== "progress" && vm.nothingLeft !== ""
            Layout.fillWidth: true
            text: "Nothing left behind by " + vm.nothingLeft
            onDismissed: vm.dismissNothingLeft()
        }
        RevealStrip { objectName: "leftoversRevealStrip"; notice: vm.revealNotice; Layout.fillWidth: true }
        PickFlowView { id: pickFlow; pick: vm.pick; name: "leftovers"; outcomeName: "leftoversOutcome"; busy: vm.undoWaits; keyboardAfter: list }
    }
}
