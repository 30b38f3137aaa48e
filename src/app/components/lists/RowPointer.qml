// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A list row's clicks: a left click is the row's own (`leftClicked`), a right click opens the
// row's menu under the pointer, and `openAtRow()` (the list's Menu key and Shift+F10, through
// ListCursor) opens it at the row. The menu is made from `menuComponent` on its first opening, in
// the row: a menu in every row would be much of what a screen of rows builds before its first
// frame. Put it in the row before the row's content, so the content's own controls (a tick box)
// take their presses first; the row keeps its hover and tool tip.
MouseArea {
    id: pointer

    // The row's AppMenu.
    property Component menuComponent: null
    // The menu, once made.
    property AppMenu menu: null

    signal leftClicked()

    function make() {
        if (!pointer.menuComponent) return false
        if (!pointer.menu) pointer.menu = pointer.menuComponent.createObject(pointer.parent)
        return true
    }

    // Opens the menu by keyboard: under the row's text, its first entry that can act highlighted.
    // False when the row has no menu.
    function openAtRow() {
        if (!pointer.make()) return false
        const row = pointer.parent
        pointer.menu.popup(row, ListInset.text, row.height)
        for (let i = 0; i < pointer.menu.count; ++i) {
            const entry = pointer.menu.itemAt(i)
            if (entry && entry.enabled && entry.visible) {
                pointer.menu.currentIndex = i
                break
            }
        }
        return true
    }

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onClicked: (mouse) => {
        if (mouse.button === Qt.RightButton) {
            if (pointer.make()) pointer.menu.popup()
            return
        }
        pointer.leftClicked()
    }
}
