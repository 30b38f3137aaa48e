// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A list row's clicks: a left click is the row's own (`leftClicked`), a right click opens the
// row's menu. The menu is made from `menuComponent` on the first right click, in the row: a menu
// in every row would be much of what a screen of rows builds before its first frame. Put it in
// the row before the row's content, so the content's own controls (a tick box) take their
// presses first; the row keeps its hover and tool tip.
MouseArea {
    id: pointer

    // The row's AppMenu.
    property Component menuComponent: null
    // The menu, once made.
    property AppMenu menu: null

    signal leftClicked()

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onClicked: (mouse) => {
        if (mouse.button === Qt.RightButton) {
            if (!pointer.menuComponent) return
            if (!pointer.menu) pointer.menu = pointer.menuComponent.createObject(pointer.parent)
            pointer.menu.popup()
            return
        }
        pointer.leftClicked()
    }
}
