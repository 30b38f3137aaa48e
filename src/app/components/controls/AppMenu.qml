// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T
import Quillmoor

// A pop-up menu: a rounded panel in the menu colour with a soft shadow, kept 8 px inside the
// window, its entries AppMenuItem (also for Actions added to it) and AppMenuSeparator. Opens with
// the first entry highlighted when opened by keyboard; Up, Down, Return and Escape work as usual.
// A screen reader hears it by its `title` (a row's menu: the row's name); closed, the keyboard
// goes back to what opened it.
T.Menu {
    id: menu

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 8
    padding: 5
    overlap: 1

    delegate: AppMenuItem {}
    HiddenWhileClosed { popup: menu }
    KeyboardReturn { popup: menu }
    PopupAccessible { popup: menu; name: menu.title }

    contentItem: ListView {
        // As wide as the widest entry, so no entry is cut.
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                if (entry) widest = Math.max(widest, entry.implicitWidth)
            }
            return widest
        }
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > menu.height : false
        clip: true
        currentIndex: menu.currentIndex
    }

    background: Item {
        implicitWidth: 200
        implicitHeight: 30
        // A soft shadow: rings of the shadow colour growing fainter outwards.
        Repeater {
            model: 6
            delegate: Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1)
                anchors.topMargin: -(index + 1) + 2
                anchors.bottomMargin: -(index + 1) - 2
                radius: 9 + index + 1
                color: Colors.clear
                border.width: 1
                border.color: Colors.shadow
                opacity: 0.5 / (index + 1)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 9
            color: Colors.menuFill
            border.width: 1
            border.color: Colors.separator
        }
    }

    T.Overlay.modal: Rectangle { color: Colors.clear }
    T.Overlay.modeless: Rectangle { color: Colors.clear }
}
