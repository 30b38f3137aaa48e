// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The explore section: where the space went, as a two-ring chart of the zoomed folder beside the
// list of its items, for the home folder or the whole disk. The breadcrumb and the scope control
// head it; the progress or outcome strip of a move to the Trash sits at the bottom; the
// confirmation comes up over it. Everything is decided by the view model over `session`.
FocusScope {
    id: screen

    property QtObject session
    // Full Disk Access granted: the whole disk may be mapped.
    property bool hasAccess: false
    readonly property alias model: vm

    palette.window: Colors.windowBackground
    palette.windowText: Colors.primary
    palette.base: Colors.cardFill
    palette.text: Colors.primary
    palette.button: Colors.keepTint
    palette.buttonText: Colors.primary
    palette.brightText: Colors.checkboxGlyph
    palette.highlight: Colors.accent
    palette.highlightedText: Colors.checkboxGlyph
    palette.dark: Colors.accent
    palette.mid: Colors.cardBorder

    implicitWidth: 860
    implicitHeight: 620

    ExploreModel {
        id: vm
        session: screen.session
        hasAccess: screen.hasAccess
        hoverWidth: hoverLine.width
        hoverFont: hoverLine.font
    }

    Rectangle { anchors.fill: parent; color: Colors.windowBackground }

    // No scan result yet.
    WaitingSpinner {
        objectName: "exploreWaiting"
        visible: !vm.hasTree
        anchors.centerIn: parent
        text: "Mapping your home folder\u2026"
    }

    ColumnLayout {
        visible: vm.hasTree
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        anchors.bottomMargin: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            // The breadcrumb: every folder from the map's root down to the zoomed one.
            Row {
                objectName: "breadcrumb"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                clip: true
                spacing: 4
                Accessible.role: Accessible.Grouping
                Accessible.name: "Path"
                Repeater {
                    model: vm.crumbs
                    delegate: Row {
                        id: crumb
                        required property int index
                        required property string key
                        required property string title
                        required property string icon
                        required property string help
                        required property bool current
                        spacing: 4
                        SymbolIcon {
                            visible: crumb.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: 10
                            color: Colors.tertiary
                        }
                        // The current crumb stays at full strength: a click on it does nothing.
                        PlainButton {
                            objectName: "crumb-" + crumb.index
                            compact: true
                            symbol: crumb.icon
                            text: Format.name(crumb.title)
                            help: crumb.help
                            font.weight: crumb.current ? Font.DemiBold : Font.Normal
                            Accessible.name: crumb.title
                            onClicked: vm.openCrumb(crumb.key)
                        }
                    }
                }
            }
            ScopeControl {
                objectName: "scopeControl"
                wholeDisk: vm.wholeDisk
                wholeDiskEnabled: vm.hasAccess
                wholeDiskHelp: vm.wholeDiskHelp
                onPicked: (whole) => vm.wholeDisk = whole
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 20

            // The map gives way to the list in a small window, so the list's footer keeps its
            // buttons whole.
            ColumnLayout {
                id: mapColumn
                readonly property real side: vm.chartColumnWidth(parent.width, parent.spacing, listCard.narrowest)
                Layout.preferredWidth: side
                Layout.maximumWidth: side
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                spacing: 10
                RingMap {
                    id: map
                    objectName: "ringMap"
                    vm: vm
                    Layout.preferredWidth: Math.max(0, Math.min(300, mapColumn.side - 20))
                    Layout.preferredHeight: Layout.preferredWidth
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    id: hoverLine
                    objectName: "hoverLine"
                    // The read-out, its name cut by the view model to two lines of this width and
                    // font. Escaped whole: styled text folds a bare no-break space into a plain
                    // one, so a size's number and unit would part at the wrap.
                    text: vm.hoverName === "" ? Format.escaped(vm.hoverLead)
                        : Format.escaped(vm.hoverLead) + "<font color=\"" + Colors.primary + "\"><b>"
                          + Format.escaped(Format.name(vm.hoverShownName)) + "</b></font>" + Format.escaped(vm.hoverTail)
                    Layout.fillWidth: true
                    Layout.minimumHeight: 30
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignTop
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    textFormat: Text.StyledText
                    font.pixelSize: 12
                    color: Colors.secondary

                    // On the line under it: what the chart's "Other" holds, or why what is read out
                    // won't move.
                    Text {
                        objectName: "hoverNote"
                        textFormat: Text.PlainText
                        visible: text !== ""
                        y: hoverLine.contentHeight
                        width: hoverLine.width
                        horizontalAlignment: Text.AlignHCenter
                        // A reason a row won't move is read whole, on as many lines as it takes.
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        font.pixelSize: hoverLine.font.pixelSize
                        color: Colors.secondary
                        text: vm.hoverNote
                    }
                }
            }

            ExploreList {
                id: listCard
                objectName: "exploreListCard"
                vm: vm
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }

        RevealStrip { objectName: "exploreRevealStrip"; notice: vm.revealNotice; Layout.fillWidth: true }
        // The strips and sheet of the latest move or undo.
        PickFlowView { pick: vm.pick; name: "explore"; keyboardAfter: listCard.listView }
    }

    // A reveal answered while the map is away (a scan's result not in yet) is said here.
    RevealStrip {
        objectName: "exploreRevealStrip"
        notice: vm.revealNotice
        visible: !vm.hasTree && text.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
    }
}
