// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// A row of mutually exclusive choices on a sunken track; the selected segment is a raised
// control-coloured pill that slides to the new choice. `model` is a list of texts, or of objects
// { text, symbol, name, enabled, help } where `name` becomes the segment's objectName (for tests
// and tools), `symbol` an icon of the set, `enabled: false` greys a segment that cannot be chosen
// and `help` is its tool tip (saying why, when it is greyed). One Tab stop: Left and Right (or Home and End) choose while it has
// the focus; clicking a segment chooses it. `activated(index)` tells a choice made by the user;
// `currentIndex` is the caller's to bind.
FocusScope {
    id: control

    property var model: []
    property int currentIndex: 0
    property string accessibleName: ""
    property bool compact: false

    signal activated(int index)

    readonly property int count: model ? model.length : 0
    onCurrentIndexChanged: thumb.target = repeater.itemAt(currentIndex)

    function textOf(entry) { return typeof entry === "string" ? entry : (entry.text || "") }
    function usable(index) {
        const entry = model[index]
        return typeof entry === "string" || entry.enabled !== false
    }
    function choose(index) {
        if (index < 0 || index >= count || index === currentIndex || !usable(index)) return
        activated(index)
    }

    implicitWidth: segments.segmentWidth * count + 4
    implicitHeight: compact ? 24 : 28
    activeFocusOnTab: true
    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName

    // The ring shows for keyboard focus only: a click takes focus without it, a key brings it back.
    property bool pointerFocus: false
    onActiveFocusChanged: if (!activeFocus) pointerFocus = false
    Keys.onReleased: (event) => { pointerFocus = false; event.accepted = false }

    Keys.onLeftPressed: choose(currentIndex - 1)
    Keys.onRightPressed: choose(currentIndex + 1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Home) { choose(0); event.accepted = true }
        else if (event.key === Qt.Key_End) { choose(count - 1); event.accepted = true }
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 7
        color: Colors.controlTrack
        border.width: 1
        border.color: Colors.separator

        FocusRing {
            anchors.fill: parent
            innerRadius: parent.radius
            shown: control.activeFocus && !control.pointerFocus
        }
    }

    Rectangle {
        id: thumb
        objectName: "segmentPill"
        // Set again whenever the segments are made anew (a new model, even of the same length):
        // the one it held is destroyed with the old model, which would leave no pill at all.
        property Item target: null
        visible: target !== null && control.count > 0
        x: target ? segments.x + target.x : 0
        y: 2
        width: target ? target.width : 0
        height: control.height - 4
        radius: 5
        color: Colors.controlFill
        border.width: 1
        border.color: Colors.controlBorder
        Behavior on x { enabled: !Motion.reduced; NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
        Behavior on width { enabled: !Motion.reduced; NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
    }

    Row {
        id: segments
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        // Counts every segment made or dropped, for what reads the segments themselves.
        property int made: 0
        // Equal widths: the widest label sets them all.
        readonly property real segmentWidth: {
            void segments.made
            let widest = 0
            for (let i = 0; i < repeater.count; ++i) {
                const item = repeater.itemAt(i)
                if (item) widest = Math.max(widest, item.naturalWidth)
            }
            return widest
        }

        Repeater {
            id: repeater
            model: control.model
            onItemAdded: (index, item) => {
                segments.made++
                if (index === control.currentIndex) thumb.target = item
            }
            onItemRemoved: (index, item) => {
                segments.made++
                if (thumb.target === item) thumb.target = null
            }
            delegate: Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === control.currentIndex
                readonly property bool usable: typeof modelData === "string" || modelData.enabled !== false
                readonly property string help: typeof modelData === "string" ? "" : (modelData.help || "")
                // Measured in the chosen segment's bold, whichever is chosen: a width that followed
                // the choice would move whatever sits beside the control.
                readonly property real naturalWidth: (glyph.visible ? glyph.width + content.spacing : 0)
                                                     + Math.max(label.implicitWidth, boldLabel.implicitWidth)
                                                     + (control.compact ? 18 : 24)

                objectName: typeof modelData === "string" ? "" : (modelData.name || "")
                // Sized by the labels alone, never by the control's own width: a layout that sets
                // the width from the implicit one would otherwise loop.
                width: segments.segmentWidth
                height: control.height - 4
                Accessible.role: Accessible.PageTab
                Accessible.name: control.textOf(modelData)
                Accessible.selected: selected
                Accessible.description: help
                Accessible.onPressAction: control.choose(index)

                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 5
                    Icon {
                        id: glyph
                        visible: name !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        name: typeof segment.modelData === "string" ? "" : (segment.modelData.symbol || "")
                        size: 12
                        color: !segment.usable ? Colors.tertiary : segment.selected ? Colors.primary : Colors.secondary
                    }
                    Text {
                        id: label
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: control.textOf(segment.modelData)
                        font.pixelSize: control.compact ? 12 : 13
                        font.weight: segment.selected ? Font.DemiBold : Font.Normal
                        color: !segment.usable ? Colors.tertiary : segment.selected ? Colors.primary : Colors.secondary
                    }
                }
                Text {
                    id: boldLabel
                    visible: false
                    textFormat: Text.PlainText
                    text: label.text
                    font.pixelSize: label.font.pixelSize
                    font.weight: Font.DemiBold
                }

                // A hairline between two unselected neighbours.
                Rectangle {
                    visible: segment.index > 0 && !segment.selected && segment.index !== control.currentIndex + 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: parent.height - 10
                    color: Colors.separator
                }

                MouseArea {
                    id: hit
                    anchors.fill: parent
                    hoverEnabled: segment.help !== ""
                    onClicked: {
                        control.pointerFocus = true
                        control.forceActiveFocus(Qt.MouseFocusReason)
                        control.choose(segment.index)
                    }
                }
                AppToolTip { shown: hit.containsMouse && segment.help !== ""; text: segment.help }
            }
        }
    }
}
