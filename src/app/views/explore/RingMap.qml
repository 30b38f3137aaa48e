// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The chart block: the ring chart of the zoomed folder with its size and name in the hole, the
// pointer and the keys handed to the view model, one element per arc for assistive technology, and
// the zoom transition (a fade, with a scale when motion is on) whenever the zoomed folder changes.
FocusScope {
    id: block

    property ExploreModel vm
    // The zoomed folder the chart shows: the transition runs only when it changes.
    property string shownKey

    activeFocusOnTab: true
    onActiveFocusChanged: vm.mapFocused = activeFocus
    // The Tab stop is the "Disk map" group itself: a screen reader names what the keyboard is on.
    Accessible.role: Accessible.Grouping
    Accessible.name: "Disk map"


    Keys.onPressed: (event) => {
        const keys = {}
        keys[Qt.Key_Left] = ExploreModel.KeyLeft
        keys[Qt.Key_Right] = ExploreModel.KeyRight
        keys[Qt.Key_Up] = ExploreModel.KeyUp
        keys[Qt.Key_Down] = ExploreModel.KeyDown
        keys[Qt.Key_Return] = ExploreModel.KeyReturn
        keys[Qt.Key_Enter] = ExploreModel.KeyReturn
        keys[Qt.Key_Escape] = ExploreModel.KeyEscape
        if (keys[event.key] === undefined) return
        vm.chartKey(keys[event.key])
        event.accepted = true
    }

    Item {
        id: stage
        objectName: "mapStage"
        anchors.fill: parent
        transformOrigin: Item.Center

        RingChart {
            id: chart
            objectName: "ringChart"
            anchors.fill: parent
            source: block.vm.chart
            hovered: block.vm.hovered
            focused: block.vm.focused
            showsFocus: block.vm.mapFocused
            accent: Colors.accent
            onPointed: (index) => block.vm.pointChart(index)
            onTapped: (centre, index) => block.vm.tapChart(centre, index)
        }

        // The chart's hole, as wide as the centre's texts may be.
        Item {
            id: hole
            anchors.centerIn: parent
            width: centre.width
            height: centre.width
        }

        Column {
            id: centre
            objectName: "mapCentre"
            // The hole inside the inner ring, less a gap kept clear of the arcs: the texts' box,
            // as tall as they are, has its corners inside it, so the size gives way (down to its
            // smallest type) and the name is cut before either touches a ring.
            readonly property real gap: 4
            readonly property real clear: Math.max(0, Math.min(block.width, block.height) / 2 * chart.innerRadius - gap)
            anchors.centerIn: parent
            width: Math.floor(2 * Math.sqrt(Math.max(0, clear * clear - implicitHeight * implicitHeight / 4)))
            spacing: 3
            Accessible.role: Accessible.StaticText
            Accessible.name: block.vm.centreSize + ", " + (block.vm.loading ? "loading" : block.vm.centreCaption)
            Accessible.description: block.vm.centreHelp

            Text {
                textFormat: Text.PlainText
                objectName: "centreSize"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: block.vm.centreSize
                color: Colors.primary
                font.pixelSize: 22
                font.weight: Font.Bold
                font.letterSpacing: -0.4
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 13
                maximumLineCount: 1
                Accessible.ignored: true
            }
            BusyIndicator {
                objectName: "centreLoading"
                visible: block.vm.loading
                running: visible
                width: 16
                height: 16
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.ignored: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "centreCaption"
                visible: !block.vm.loading
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: block.vm.centreCaption
                color: Colors.secondary
                font.pixelSize: 11
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Accessible.ignored: true
            }

            // The centre's help hangs outside the hole, clear of the size and name it explains. It
            // shows where a click goes back: over the hole as the chart hit-tests it, never over the
            // part of this column that lies on the rings.
            AppToolTip {
                objectName: "centreHelp"
                shown: chart.centreHovered && block.vm.centreHelp !== ""
                text: block.vm.centreHelp
                clearOf: hole
            }
        }
    }

    // One element per arc, read in order; pressing one zooms into it.
    Item {
        objectName: "diskMap"
        anchors.fill: parent
        Repeater {
            model: block.vm.chart.items
            delegate: Item {
                required property string label
                required property string value
                required property bool button
                required property int index
                width: 1
                height: 1
                Accessible.role: button ? Accessible.Button : Accessible.StaticText
                Accessible.name: label
                Accessible.description: value
                Accessible.onPressAction: block.vm.activate(index)
            }
        }
    }

    // A new folder comes in from the middle (zooming in) or from outside (zooming out). The map
    // changes for other reasons too (a rescan, a walk's answer, the appearance): those, and the
    // first map, show at once.
    Connections {
        target: block.vm
        function onMapKeyChanged() {
            const previous = block.shownKey
            block.shownKey = block.vm.mapKey
            if (previous === "" || previous === block.shownKey) return
            zoomIn.stop()
            stage.scale = Motion.reduced ? 1 : (block.vm.zoomingIn ? 0.72 : 1.28)
            stage.opacity = 0
            zoomIn.start()
        }
    }
    ParallelAnimation {
        id: zoomIn
        NumberAnimation { target: stage; property: "opacity"; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
        NumberAnimation { target: stage; property: "scale"; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
    }
}
