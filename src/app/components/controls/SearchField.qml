// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A search field as tall as the segmented controls and buttons beside it (28 px): a magnifier,
// the placeholder in readable secondary text, the accent border while it has the focus and the
// ring when the focus came by keyboard. Its colours are ours, so a field made after the window
// follows the appearance too.
TextField {
    id: field

    // Shows a clear button while there is text; it empties the field and says so with `cleared`,
    // leaving the keyboard focus where it was.
    property bool clearable: false
    signal cleared()

    implicitHeight: 28
    leftPadding: 26
    rightPadding: clearable && text !== "" ? 26 : 8
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 13
    color: Colors.primary
    placeholderTextColor: Colors.secondary
    selectionColor: Colors.accent
    selectedTextColor: Colors.onAccent

    background: Rectangle {
        radius: 7
        color: Colors.fieldFill
        border.width: 1
        border.color: field.activeFocus ? Colors.accent : Colors.controlBorder
        Icon {
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: 12
            color: Colors.secondary
            Accessible.ignored: true
        }
        FocusRing {
            anchors.fill: parent
            innerRadius: parent.radius
            shown: field.activeFocus && field.focusReason !== Qt.MouseFocusReason
        }
    }

    AbstractButton {
        id: clearButton
        objectName: field.objectName + "Clear"
        visible: field.clearable && field.text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: "Clear search"
        Accessible.onPressAction: clicked()
        contentItem: Icon {
            name: "xmark.circle.fill"
            size: 13
            color: Colors.tertiary
        }
        background: null
        onClicked: {
            field.clear()
            field.cleared()
        }
        AppToolTip { shown: clearButton.hovered; text: "Clear search" }
    }
}
