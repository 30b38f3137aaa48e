// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T
import Quillmoor

// One entry of an AppMenu: its text, and at the right the keyboard shortcut it answers to
// (`shortcutText`, or the Action's shortcut). Highlighted in the accent colour under the pointer
// or the keyboard.
T.MenuItem {
    id: item

    property string shortcutText: action && action.shortcut ? String(action.shortcut) : ""
    property string symbol: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    font.pixelSize: 13
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    readonly property color ink: highlighted ? Colors.onAccent : Colors.primary

    contentItem: Item {
        implicitWidth: label.implicitWidth + (item.symbol !== "" ? 20 : 0)
                       + (keys.text !== "" ? keys.implicitWidth + 28 : 0)
        implicitHeight: Math.max(label.implicitHeight, 16)
        Icon {
            id: glyph
            visible: item.symbol !== ""
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: item.symbol
            size: 14
            color: item.ink
        }
        Text {
            textFormat: Text.PlainText
            id: label
            anchors.left: glyph.visible ? glyph.right : parent.left
            anchors.leftMargin: glyph.visible ? 6 : 0
            anchors.right: keys.text !== "" ? keys.left : parent.right
            anchors.rightMargin: keys.text !== "" ? 20 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            color: item.ink
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            id: keys
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.shortcutText
            font.pixelSize: 12
            color: item.highlighted ? Colors.onAccent : Colors.secondary
        }
    }

    background: Rectangle {
        implicitWidth: 180
        implicitHeight: 24
        radius: 5
        color: item.highlighted ? Colors.accent : Colors.clear
    }
}
