// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T
import Quillmoor

// Our tool tip, in the menus' look (fill, border, rounded corners, the app's font) and with one
// delay for every tip. Put it in the item it explains:
//
//     Text { ...; HoverHandler { id: hover }
//            AppToolTip { shown: hover.hovered; text: "..."; pointerX: hover.point.position.x } }
//
// It hangs below what it explains (`clearOf`, by default that item), or above it when the window
// has no room below, never over it: a tip covering the label it explains hides what it is about.
// It starts at the pointer when `pointerX` is given, centred on `clearOf` otherwise. The pop-up is
// made the first time the tip is wanted, as most rows of a list never show theirs.
Item {
    id: tip

    // The pointer rests on what it explains; the tip shows after the delay.
    property bool shown
    property string text
    // The area the tip must not cover, by default the item it is in.
    property Item clearOf: parent
    // The pointer's x in the item it is in; below 0: none given.
    property real pointerX: -1

    readonly property bool wanted: shown && text !== ""
    // The shown pop-up (null until first wanted), for tests.
    readonly property T.ToolTip popup: maker.item

    visible: false
    width: 0
    height: 0

    Loader {
        id: maker
        active: false
        sourceComponent: T.ToolTip {
            id: bubble

            readonly property int gap: 6

            // Below `clearOf`, or above it when the window has no room below; the margins keep it
            // inside the window sideways.
            function place() {
                const host = tip.parent
                const avoid = tip.clearOf ?? host
                if (!host || !avoid) return
                const area = avoid.mapToItem(host, 0, 0, avoid.width, avoid.height)
                const windowHeight = host.Window.height
                const bottom = host.mapToItem(null, 0, area.y + area.height).y
                const roomBelow = windowHeight <= 0 || bottom + gap + implicitHeight + margins <= windowHeight
                y = roomBelow ? area.y + area.height + gap : area.y - gap - implicitHeight
                x = tip.pointerX >= 0 ? tip.pointerX - 8 : area.x + (area.width - implicitWidth) / 2
            }

            objectName: "appToolTip"
            parent: tip.parent
            text: tip.text
            visible: tip.wanted
            delay: 600
            margins: 6
            padding: 6
            leftPadding: 9
            rightPadding: 9
            closePolicy: T.Popup.NoAutoClose
            font.pixelSize: 12
            // Its size may be known only once it shows.
            onAboutToShow: place()
            onOpened: place()
            onImplicitHeightChanged: if (visible) place()
            onImplicitWidthChanged: if (visible) place()

            contentItem: Text {
                text: bubble.text
                // Tips show paths and names: plain text, never markup guessed from a name.
                textFormat: Text.PlainText
                font: bubble.font
                color: Colors.primary
                wrapMode: Text.Wrap
            }
            implicitWidth: Math.min(380, contentItem.implicitWidth) + leftPadding + rightPadding
            implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
            // Over a card of the same fill, the outline and a soft shadow set it apart.
            background: Rectangle {
                radius: 6
                color: Colors.menuFill
                border.width: 1
                border.color: Colors.controlBorder
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -1
                    anchors.topMargin: 0
                    anchors.bottomMargin: -2
                    radius: 7
                    color: Colors.clear
                    border.width: 1
                    border.color: Colors.shadow
                }
            }
        }
    }

    onWantedChanged: if (wanted) maker.active = true
}
