// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The large files section: the scan's largest files, narrowed by size and kind, sorted by size or
// by when each was last opened, in a card with a column header; ticked files go to the Trash as
// one batch with an undo. Up/Down move the cursor, Return ticks, Space previews (only while the
// list or the preview has focus, so it never steals a focused button's press).
FocusScope {
    id: screen

    property QtObject session
    readonly property alias model: vm

    palette.window: Colors.windowBackground
    palette.windowText: Colors.primary
    palette.base: Colors.cardFill
    palette.text: Colors.primary
    palette.button: Colors.keepTint
    palette.buttonText: Colors.primary
    palette.highlight: Colors.accent
    palette.highlightedText: Colors.checkboxGlyph

    implicitWidth: 860
    implicitHeight: 620

    LargeFilesModel {
        id: vm
        session: screen.session
    }

    // The cursor's file is what Preview and Reveal act on while the focus is on the list or goes
    // on to them: were it dropped as the list lost the focus, Tab would disable the very button it
    // reached, and the focus would fall out of the screen.
    readonly property bool cursorInUse: list.activeFocus || quickLookButton.activeFocus || revealButton.activeFocus
    onCursorInUseChanged: vm.listFocused = cursorInUse

    Rectangle { anchors.fill: parent; color: Colors.windowBackground }

    // No scan result yet.
    WaitingSpinner {
        objectName: "largeFilesLoading"
        visible: !vm.hasExtras
        anchors.centerIn: parent
        text: "Finding your largest files\u2026"
    }

    ColumnLayout {
        visible: vm.hasExtras
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        anchors.bottomMargin: 16
        spacing: 10

        // The kinds go under the sizes when a small window has no room for both on one line.
        FlowLayout {
            Layout.fillWidth: true
            hSpacing: 10
            vSpacing: 8
            SegmentedControl {
                objectName: "sizeFilter"
                accessibleName: "Size"
                model: [{ text: "Over 1 GB", name: "over1GB" }, { text: "500 MB", name: "over500MB" },
                        { text: "100 MB", name: "over100MB" }]
                currentIndex: vm.threshold
                onActivated: (i) => vm.threshold = i
            }
            SegmentedControl {
                objectName: "kindFilter"
                accessibleName: "Kind"
                model: [{ text: "All kinds", name: "allKinds" }, { text: "Videos", name: "videos" },
                        { text: "Installers", name: "installers" }, { text: "Archives", name: "archives" }]
                currentIndex: vm.kind
                onActivated: (i) => vm.kind = i
            }
        }

        RowLayout {
            id: summaryRow
            Layout.fillWidth: true
            spacing: 12
            InfoBanner {
                objectName: "summaryBanner"
                vertical: 7
                // The room the switch leaves, less the two gaps around the spacer between them:
                // wider, the row would push the switch and everything below past the margin.
                Layout.maximumWidth: summaryRow.width - sortControl.width - 2 * summaryRow.spacing
                RowLayout {
                    spacing: 6
                    SymbolIcon { name: "info.circle"; size: 12; color: Colors.infoInk }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "summary"
                        text: vm.summaryText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            SegmentedControl {
                id: sortControl
                objectName: "sortControl"
                accessibleName: "Sort by"
                model: [{ text: "Size", name: "sortSize" }, { text: "Last opened", name: "sortLastOpened" }]
                currentIndex: vm.sort
                onActivated: (i) => vm.sort = i
            }
        }

        Card {
            id: listCard
            objectName: "largeFilesCard"
            padding: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                width: listCard.width
                height: listCard.height
                spacing: 0

                ColumnHeader {
                    columns: [{ text: "NAME" }, { text: "LAST OPENED", width: 110 }, { text: "WHERE", width: 130 },
                              { text: "SIZE", width: 70, right: true }]
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Colors.cardBorder }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListView {
                        id: list
                        objectName: "largeFilesList"
                        anchors.fill: parent
                        leftMargin: ListInset.edge
                        rightMargin: ListInset.edge
                        topMargin: 2
                        bottomMargin: 2
                        clip: true
                        focus: true
                        activeFocusOnTab: true
                        boundsBehavior: Flickable.StopAtBounds
                        reuseItems: true
                        model: vm.rows
                        ScrollBar.vertical: ScrollBar {}
                        Accessible.role: Accessible.List
                        Accessible.name: "Large files"

                        add: Transition {
                            enabled: !Motion.reduced
                            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
                        }
                        displaced: Transition {
                            enabled: !Motion.reduced
                            NumberAnimation { property: "y"; duration: Motion.standardDuration; easing: Motion.standardEasing }
                        }

                        delegate: FocusScope {
                            id: entry
                            required property int index
                            required property var model
                            width: ListView.view.width - 2 * ListInset.edge
                            height: rows.implicitHeight
                            // The list hands its keyboard to the current entry; the entry hands it to its named row.
                            Column {
                                id: rows
                                width: parent.width
                                Rectangle {
                                    visible: entry.index > 0
                                    width: parent.width
                                    height: 1
                                    color: Colors.cardBorder
                                    opacity: 0.5
                                }
                                LargeFileRow {
                                    focus: true
                                    width: parent.width
                                    vm: screen.model
                                    index: entry.index
                                    key: entry.model.key
                                    name: entry.model.name
                                    kind: entry.model.kind
                                    location: entry.model.location
                                    sizeText: entry.model.sizeText
                                    useText: entry.model.useText
                                    useLook: entry.model.useLook
                                    stale: entry.model.stale
                                    useHelp: entry.model.useHelp
                                    refusal: entry.model.refusal
                                    problem: entry.model.problem
                                    checked: entry.model.checked
                                    help: entry.model.help
                                    onClicked: list.forceActiveFocus()
                                }
                            }
                        }

                        Keys.onPressed: (event) => cursor.press(event)
                        ListCursor {
                            id: cursor
                            view: list
                            viewModel: vm
                            cursorKey: vm.cursor
                            plainKeysOnly: true
                            keys: ({ [Qt.Key_Up]: LargeFilesModel.KeyUp, [Qt.Key_Down]: LargeFilesModel.KeyDown,
                                     [Qt.Key_Return]: LargeFilesModel.KeyReturn, [Qt.Key_Enter]: LargeFilesModel.KeyReturn,
                                     [Qt.Key_Space]: LargeFilesModel.KeySpace })
                        }

                    }
                    // Nothing at this size and kind.
                    Column {
                        objectName: "emptyView"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 30
                        spacing: 6
                        visible: opacity > 0
                        opacity: list.count === 0 ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: Motion.fadeDuration; easing: Motion.fadeEasing } }
                        SymbolIcon { name: "doc"; size: 28; color: Colors.tertiary; anchors.horizontalCenter: parent.horizontalCenter }
                        Text {
                            textFormat: Text.PlainText
                            text: vm.emptyTitle
                            color: Colors.primary
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: vm.emptyDetail
                            color: Colors.secondary
                            font.pixelSize: 12
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                    }
                }
            }
        }

        RevealStrip { objectName: "largeFilesRevealStrip"; notice: vm.revealNotice; Layout.fillWidth: true }
        // The strips and sheet of the latest move or undo.
        PickFlowView { pick: vm.pick; name: "largeFiles"; keyboardAfter: list }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.leftMargin: 2
            Layout.rightMargin: 2
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: "selectionText"
                text: vm.selectionText
                font.pixelSize: 12
                color: Colors.secondary
                elide: Text.ElideRight
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            BorderedButton {
                id: quickLookButton
                objectName: "quickLookButton"
                text: "Preview"
                symbol: "space"
                help: "Preview (Space)"
                enabled: vm.hasTarget
                onClicked: vm.lookTargets()
            }
            BorderedButton {
                id: revealButton
                objectName: "revealButton"
                text: "Reveal in Files"
                enabled: vm.hasTarget
                onClicked: vm.revealTargets()
            }
            ProminentButton {
                objectName: "moveButton"
                text: vm.moveText
                widestText: vm.widestMoveText
                enabled: vm.movable
                onClicked: vm.requestMove()
            }
        }
    }

    // A reveal answered while the list is away (a scan's result not in yet) is said here.
    RevealStrip {
        objectName: "largeFilesRevealStrip"
        notice: vm.revealNotice
        visible: !vm.hasExtras && text.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
    }

    FilePreview {
        encodedPath: vm.previewPath
        onStep: (delta) => vm.stepPreview(delta)
        onDismissed: { vm.closePreview(); list.forceActiveFocus() }
    }
}
