// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The duplicates section: the intro until a search runs, the search's progress, then the sets of
// identical copies (or that there are none), with the strip of the last move to the Trash and
// the selection footer. The search and its result live in the app's DuplicatesModel, so they are
// still here when the user comes back; what the screen itself holds (opened cards, the notice,
// the sheet) starts afresh each time.
FocusScope {
    id: screen

    property QtObject session
    // Its minute ticks refresh "Searched …" (optional).
    property Navigation navigation
    readonly property alias model: vm

    implicitWidth: 860
    implicitHeight: 620

    DuplicatesScreenModel {
        id: vm
        session: screen.session
    }

    Connections {
        target: screen.navigation
        function onMinuteTicked() { vm.tickMinute() }
    }

    // A search that starts or ends hides the button that held the keyboard: the focus goes on to
    // the new view's list or first control, so Tab and Space go on working without a click. A
    // focus held elsewhere (the sidebar) stays where it is.
    Connections {
        target: vm
        function onViewChanged() { Qt.callLater(screen.placeFocus) }
    }
    function placeFocus() {
        const held = Window.activeFocusItem
        if (held && held !== screen && held.visible) return
        if (vm.view === "results") {
            list.forceLayout()
            const first = list.itemAtIndex(0)
            if (!first || !first.focusFirst()) searchAgain.forceActiveFocus(Qt.TabFocusReason)
        } else if (vm.view === "none") {
            searchAgainNone.forceActiveFocus(Qt.TabFocusReason)
        } else if (vm.view === "searching") {
            cancelSearch.forceActiveFocus(Qt.TabFocusReason)
        } else {
            findDuplicates.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Rectangle { anchors.fill: parent; color: Colors.windowBackground }

    ColumnLayout {
        objectName: "duplicatesIntro"
        visible: vm.view === "intro"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 480)
        spacing: 14
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "doc.on.doc"
            size: 34
            color: Colors.accent
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Find files you have more than once"
            color: Colors.primary
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            Layout.fillWidth: true
            Layout.maximumWidth: 440
            Layout.alignment: Qt.AlignHCenter
            text: "Quillmoor compares the files in your Desktop, Documents, Downloads, Pictures, Videos and Music folders, byte for byte. Nothing moves until you choose."
            color: Colors.secondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        ProminentButton {
            id: findDuplicates
            objectName: "findDuplicates"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            text: "Find Duplicates"
            enabled: vm.canSearch
            onClicked: vm.search()
        }
    }

    ColumnLayout {
        objectName: "duplicatesSearching"
        visible: vm.view === "searching"
        anchors.centerIn: parent
        spacing: 12
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 260
            Layout.preferredHeight: 4
            BusyBar {
                anchors.fill: parent
                visible: vm.indeterminate
            }
            Rectangle {
                anchors.fill: parent
                visible: !vm.indeterminate
                radius: 2
                color: Colors.controlTrack
                Rectangle {
                    width: parent.width * vm.fraction
                    height: parent.height
                    radius: 2
                    color: Colors.accent
                    Behavior on width { NumberAnimation { duration: Motion.numberDuration; easing: Motion.numberEasing } }
                }
            }
            Accessible.role: Accessible.ProgressBar
            Accessible.name: vm.progressLine
        }
        Text {
            textFormat: Text.PlainText
            objectName: "searchProgress"
            Layout.alignment: Qt.AlignHCenter
            text: vm.progressLine
            color: Colors.secondary
            font.pixelSize: 13
        }
        BorderedButton {
            id: cancelSearch
            objectName: "cancelSearch"
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel"
            onClicked: vm.cancelSearch()
        }
    }

    ColumnLayout {
        objectName: "duplicatesNone"
        visible: vm.view === "none"
        anchors.centerIn: parent
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "checkmark.circle"
            size: 34
            color: Colors.doneInk
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "No duplicates found"
            color: Colors.primary
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Every file over 1 MB in your folders is one of a kind."
            color: Colors.secondary
            font.pixelSize: 13
        }
        Text {
            textFormat: Text.PlainText
            objectName: "leftOutNone"
            visible: text !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: screen.width - 40
            text: vm.leftOutText
            color: Colors.tertiary
            font.pixelSize: 12
            elide: Text.ElideMiddle
        }
        BorderedButton {
            id: searchAgainNone
            objectName: "searchAgainNone"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            text: "Search Again"
            enabled: vm.canSearch
            onClicked: vm.search()
        }
    }

    // A move that left no set keeps its outcome, and Undo, on the none-found view.
    PickFlowView {
        id: noneFlow
        pick: vm.pick
        name: "duplicatesNone"
        outcomeName: "duplicatesNoneStrip"
        shown: vm.view === "none"
        progressShown: false
        confirms: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
    }

    ColumnLayout {
        objectName: "duplicatesResults"
        visible: vm.view === "results"
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        anchors.bottomMargin: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: "summaryTitle"
                text: vm.summaryTitle
                color: Colors.primary
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Text {
                textFormat: Text.PlainText
                objectName: "summaryAmount"
                text: vm.summaryAmount
                color: Colors.secondary
                font.pixelSize: 13
            }
            Item { Layout.fillWidth: true }
            Text {
                textFormat: Text.PlainText
                objectName: "searchedAt"
                text: vm.searchedText
                color: Colors.tertiary
                font.pixelSize: 12
            }
            BorderedButton {
                id: searchAgain
                objectName: "searchAgain"
                compact: true
                text: "Search Again"
                enabled: vm.canSearch
                onClicked: vm.search()
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "leftOutResults"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.topMargin: -4
            text: vm.leftOutText
            color: Colors.tertiary
            font.pixelSize: 12
            elide: Text.ElideMiddle
        }

        // The cards as wide as the header and footer; the scroll bar beside them, in the margin.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "duplicateSets"
                anchors.fill: parent
                clip: true
                spacing: 8
                topMargin: 2
                bottomMargin: 2
                enabled: !vm.busy
                model: vm.sets
                reuseItems: true
                ScrollBar.vertical: AppScrollBar {
                    persistent: true
                    parent: list.parent
                    anchors.top: list.top
                    anchors.bottom: list.bottom
                    anchors.left: list.right
                    anchors.leftMargin: 2
                }
                delegate: SetCard {
                    width: ListView.view.width
                    vm: screen.model
                }
            }
        }

        RevealStrip { objectName: "duplicatesRevealStrip"; notice: vm.revealNotice; Layout.fillWidth: true }
        PickFlowView { pick: vm.pick; name: "duplicates"; keyboardAfter: list }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 2
            Layout.rightMargin: 2
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: "footerText"
                text: vm.footerText
                color: Colors.secondary
                font.pixelSize: 12
            }
            Item { Layout.fillWidth: true }
            ProminentButton {
                objectName: "moveCopies"
                text: vm.moveText
                enabled: vm.canMove
                onClicked: vm.prepare()
            }
        }
    }

    // A reveal asked from the sets is answered whatever the view is by then (a search started
    // again, the last set moved): away from the sets, its line shows here, over the bottom edge.
    RevealStrip {
        objectName: "duplicatesRevealStrip"
        notice: vm.revealNotice
        visible: vm.view !== "results" && text.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: noneFlow.top
        anchors.margins: 20
        anchors.bottomMargin: 8
    }

    FilePreview {
        encodedPath: vm.previewPath
        onDismissed: vm.closePreview()
    }
}
