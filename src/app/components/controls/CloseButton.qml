// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quillmoor

// The round close button of toasts and banners: a small grey disc with a cross.
T.Button {
    id: control

    property string help: "Close"

    implicitWidth: 20
    implicitHeight: 20
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: control.clicked()
    Keys.onReturnPressed: control.clicked()
    AppToolTip { shown: hovered; text: help }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: "xmark"
            size: 8
            color: control.hovered ? Colors.primary : Colors.secondary
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.down || control.hovered ? Colors.controlFillPressed : Colors.controlTrack
        border.width: 1
        border.color: Colors.controlBorder
        FocusRing {
            anchors.fill: parent
            innerRadius: parent.radius
            shown: control.visualFocus
        }
    }
}
