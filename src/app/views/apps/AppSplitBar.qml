// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// An app's total split into its bundle (left) and its data in the Library (right), over a faint
// track. The band widths come from the view model (AppsRules::splitBar).
Item {
    id: bar

    property real appWidth: 0
    property real gap: 0
    property bool showsApp: false
    property bool showsData: false

    implicitWidth: 150
    implicitHeight: 5
    Accessible.ignored: true

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 3
        color: Colors.primary
        opacity: 0.06
    }
    // Each band keeps the track's rounded outer end and a square inner edge.
    Item {
        visible: bar.showsApp
        width: bar.appWidth
        height: parent.height
        clip: true
        Rectangle {
            width: parent.width + (bar.showsData ? 3 : 0)
            height: parent.height
            radius: 3
            color: Colors.appBand
        }
    }
    Item {
        visible: bar.showsData
        x: bar.showsApp ? bar.appWidth + bar.gap : 0
        width: parent.width - x
        height: parent.height
        clip: true
        Rectangle {
            x: bar.showsApp ? -3 : 0
            width: parent.width - x
            height: parent.height
            radius: 3
            color: Colors.appDataBand
        }
    }
}
