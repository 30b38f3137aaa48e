// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The keyboard cursor of a list whose cursor lives in its view model, keyed by row key: a row
// index drifts when rows above it change, and a delegate off screen does not exist to be asked.
// The keys in `keys` go to `act` (by default the view model's `listKey`), and when the view model
// moves its cursor (`cursorMoved(key)`) the list scrolls that row into view. Focus coming into
// the list while no row has the cursor (the first Tab into it) puts the cursor on the first row,
// as the Down key would, so the row the keys will act on shows at once. The Menu key and Shift+F10
// open the cursor row's menu at that row: the `openMenu()` of its delegate (or of a row the
// delegate holds), which answers whether the row has one (RowPointer's `openAtRow()`).
// The view's current item follows the cursor, so the list hands its keyboard to the cursor row:
// a focused ListView says nothing to a screen reader, a focused row is read by its name (the
// delegate is the named row).
//
//     ListView {
//         id: list
//         Keys.onPressed: (event) => cursor.press(event)
//         ListCursor {
//             id: cursor
//             view: list
//             viewModel: screen.vm
//             cursorKey: screen.vm.cursor
//             keys: ({ [Qt.Key_Up]: SomeModel.KeyUp, [Qt.Key_Down]: SomeModel.KeyDown })
//         }
//     }
QtObject {
    id: cursor

    // The list it scrolls.
    required property Item view
    // The view model: `rows` (a KeyedListModel) and the signal `cursorMoved(key)`.
    required property QtObject viewModel
    // The key of the row under the cursor, "" when none is.
    required property string cursorKey
    // Qt key -> what `act` is given for it.
    property var keys: ({})
    // True when the view model used the key.
    property var act: (key) => cursor.viewModel.listKey(key)
    // Keys pressed with a modifier (Shift+Down, Ctrl+Space) are left to others.
    property bool plainKeysOnly: false

    function press(event) {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
            event.accepted = openMenu()
            return
        }
        const key = keys[event.key]
        if (key === undefined || (plainKeysOnly && event.modifiers !== Qt.NoModifier)) return
        event.accepted = act(key)
    }

    // Opens the menu of the cursor row; false when no row has the cursor or it has no menu.
    function openMenu() {
        const index = viewModel.rows.indexOf(cursorKey)
        if (cursorKey === "" || index < 0) return false
        view.positionViewAtIndex(index, ListView.Contain)
        // The delegate, or the row inside it under a divider (in a column of its own).
        const entry = view.itemAtIndex(index)
        if (!entry) return false
        const rows = [entry]
        for (let at = 0; at < rows.length && at < 16; ++at)
            for (let i = 0; i < rows[at].children.length; ++i) rows.push(rows[at].children[i])
        const row = rows.find((item) => typeof item.openMenu === "function")
        return !!row && row.openMenu()
    }

    // Scrolls the row of `key` into view; a row not in the list leaves it where it is.
    function show(key) {
        showIndex(viewModel.rows.indexOf(key))
    }

    function showIndex(index) {
        if (index >= 0) view.positionViewAtIndex(index, ListView.Contain)
    }

    // Asked after the event that brought the focus: a click on a row puts the cursor there itself,
    // and the list must not scroll away to its first row under the pointer.
    function enterFirst() {
        const down = keys[Qt.Key_Down]
        if (view.activeFocus && cursorKey === "" && view.count > 0 && down !== undefined) act(down)
    }

    // The view's current item is the cursor row, none while no row has the cursor. Asked again
    // whenever the view may have moved its current item itself (rows added, removed or reset).
    function followCursor() {
        const index = cursorKey === "" ? -1 : viewModel.rows.indexOf(cursorKey)
        if (view.currentIndex !== index) view.currentIndex = index
    }
    onCursorKeyChanged: followCursor()
    Component.onCompleted: followCursor()

    readonly property Connections enter: Connections {
        target: cursor.view
        function onActiveFocusChanged() { if (cursor.view.activeFocus) Qt.callLater(cursor.enterFirst) }
        function onCurrentIndexChanged() { Qt.callLater(cursor.followCursor) }
        function onCountChanged() { Qt.callLater(cursor.followCursor) }
    }

    readonly property Connections follow: Connections {
        target: cursor.viewModel
        ignoreUnknownSignals: true
        function onCursorMoved(key) { cursor.show(key) }
    }
}
