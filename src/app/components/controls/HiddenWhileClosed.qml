// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T
import Quillmoor

// Put in every pop-up: while it is closed its content is hidden itself, not only inside the hidden
// pop-up, and as the pop-up goes everything in it is hidden itself too. Qt Quick shows the children
// of an item it destroys, so without it a screen reader hears a closed dialog or menu come up, and
// each heading, label and button in it, as the screen that held it goes.
QtObject {
    id: hidden

    required property T.Popup popup

    readonly property Binding whileClosed: Binding {
        target: hidden.popup.contentItem
        property: "visible"
        value: hidden.popup.visible
    }
    readonly property QuietTeardown teardown: QuietTeardown {}

    // The whole pop-up: its content, and its background beside it.
    Component.onDestruction: teardown.hide(popup.contentItem ? popup.contentItem.parent : null)
}
