// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T

// Put in every pop-up: while it is closed its content is hidden itself, not only inside the hidden
// pop-up. Qt Quick shows the children of an item it destroys, so without it a screen reader hears
// a closed dialog or menu come up, as the screen that held it goes.
Binding {
    required property T.Popup popup

    target: popup.contentItem
    property: "visible"
    value: popup.visible
}
