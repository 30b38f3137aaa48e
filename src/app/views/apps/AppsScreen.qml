// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The Apps section: the installed apps (all, or those not opened for 90 days) with the space each
// takes in its bundle and in the Library, the selected app's detail pane, and the strip of the
// last action; the third tab hands the area to the leftovers page. The search text comes from the
// shell's toolbar (`query`); a focus request clears it (`queryEdited`). Everything is decided by
// the view model over `session`.
FocusScope {
    id: screen

    property QtObject session
    property string query: ""
    // A request to show one removed app's leftovers (its bundle identifier), or "".
    property string leftoverFocus: ""
    // Where the leftovers page's focus requests come from; null in tests without a shell.
    property Navigation navigation: null
    // The window is active: the pane keeps checking whether its app runs.
    property bool windowActive: true
    readonly property alias model: vm

    signal queryEdited(string text)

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

    AppsPageModel {
        id: vm
        session: screen.session
        query: screen.query
        leftoverFocus: screen.leftoverFocus
        onQueryChanged: if (query !== screen.query) screen.queryEdited(query)
    }

    Rectangle { anchors.fill: parent; color: Colors.windowBackground }

    // While the pane shows and the window is active: is its app running?
    Timer {
        interval: vm.runningPollMs
        repeat: true
        running: vm.hasDetail && screen.windowActive && vm.tab !== 2
        onTriggered: vm.checkRunning()
    }
    onWindowActiveChanged: if (windowActive) vm.checkRunning()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        anchors.bottomMargin: 16
        spacing: 12

        SegmentedControl {
            objectName: "appsTabs"
            accessibleName: "Show"
            model: [{ text: vm.allTitle, name: "tabAll" }, { text: vm.unusedTitle, name: "tabUnused" },
                    { text: vm.leftoversTitle, name: "tabLeftovers" }]
            currentIndex: vm.tab
            onActivated: (index) => vm.tab = index
        }

        Loader {
            objectName: "leftoversTab"
            active: vm.tab === 2
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: LeftoversPage { session: screen.session; navigation: screen.navigation; query: screen.query }
        }

        Item {
            objectName: "appsPlaceholder"
            visible: vm.tab !== 2 && vm.placeholder
            Layout.fillWidth: true
            Layout.fillHeight: true
            WaitingSpinner { anchors.centerIn: parent; text: "Sizing your apps\u2026" }
        }

        // The list beside the pane, laid out by anchors: both cards are sized by what they are given.
        Item {
            objectName: "appsContent"
            visible: vm.tab !== 2 && !vm.placeholder
            Layout.fillWidth: true
            Layout.fillHeight: true

            Card {
                id: listCard
                objectName: "appsListCard"
                padding: 0
                // Too narrow for every column (a small window with the pane open), the list drops
                // LAST OPENED, which the pane says for the selected app: the name keeps the width
                // of its bar (150), and TOTAL its figures.
                readonly property bool showsLastOpened: width >= 2 * (ListInset.edge + ListInset.text) + 28 + 150 + 110 + 70 + 3 * 10
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: vm.hasDetail ? pane.left : parent.right
                anchors.rightMargin: vm.hasDetail ? 14 : 0

                ColumnLayout {
                    width: parent.width
                    height: parent.height
                    spacing: 0

                    ColumnHeader {
                        lead: 28
                        columns: listCard.showsLastOpened
                                 ? [{ text: "APP" }, { text: "LAST OPENED", width: 110 }, { text: "TOTAL", width: 70, right: true }]
                                 : [{ text: "APP" }, { text: "TOTAL", width: 70, right: true }]
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Colors.cardBorder }

                    ListView {
                        id: list
                        objectName: "appsList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: ListInset.edge
                        Layout.rightMargin: ListInset.edge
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
                        Accessible.name: "Apps"

                        delegate: Column {
                            id: entry
                            required property int index
                            required property var model
                            width: list.width
                            // The list hands its keyboard to the chosen app's entry: named for a screen reader.
                            Accessible.role: Accessible.ListItem
                            Accessible.name: entry.model.name
                            Rectangle {
                                visible: entry.index > 0
                                width: parent.width
                                height: 1
                                color: Colors.cardBorder
                                opacity: 0.5
                            }
                            AppRow {
                                objectName: "appRow-" + entry.index
                                width: parent.width
                                key: entry.model.key
                                icon: entry.model.icon
                                name: entry.model.name
                                total: entry.model.total
                                lastOpened: entry.model.lastOpened
                                stale: entry.model.stale
                                undated: entry.model.undated
                                lastOpenedHelp: entry.model.lastOpenedHelp
                                showsLastOpened: listCard.showsLastOpened
                                appWidth: entry.model.appWidth
                                gap: entry.model.gap
                                showsApp: entry.model.showsApp
                                showsData: entry.model.showsData
                                accessibleValue: entry.model.accessibleValue
                                selected: vm.selectedKey === key
                                focused: list.activeFocus && selected
                                onPicked: {
                                    vm.select(key)
                                    list.forceActiveFocus()
                                }
                                onRevealed: vm.reveal(key)
                            }
                        }

                        Keys.onPressed: (event) => cursor.press(event)
                        ListCursor {
                            id: cursor
                            view: list
                            viewModel: vm
                            cursorKey: vm.selectedKey
                            keys: ({ [Qt.Key_Up]: false, [Qt.Key_Down]: true })
                            act: (down) => vm.step(down)
                        }

                        // The empty state, over the middle of the list.
                        Column {
                            objectName: "appsEmpty"
                            anchors.centerIn: parent
                            width: Math.min(parent.width - 40, 360)
                            visible: list.count === 0
                            spacing: 8
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: vm.emptySymbol
                                size: 30
                                color: Colors.tertiary
                            }
                            Text {
                                objectName: "appsEmptyTitle"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: vm.emptyTitle
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: Colors.secondary
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: text !== ""
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: vm.emptyDescription
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: Colors.tertiary
                            }
                        }
                    }

                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Colors.cardBorder }
                    RowLayout {
                        objectName: "appsLegend"
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 9
                        Layout.bottomMargin: 9
                        spacing: 14
                        LegendSwatch { fill: Colors.appBand; label: "App" }
                        LegendSwatch { fill: Colors.appDataBand; label: "Its data in your home folder" }
                        Item { Layout.fillWidth: true }
                    }
                }
            }

            AppDetail {
                id: pane
                objectName: "appDetail"
                visible: vm.hasDetail
                vm: vm
                width: 300
                anchors.right: parent.right
                anchors.top: parent.top
            }
        }

        // Shown on every tab: a reveal asked from the apps is said even when its answer comes
        // after the user went on to the leftovers.
        RevealStrip {
            objectName: "appsRevealStrip"
            notice: vm.revealNotice
            Layout.fillWidth: true
        }
        // The uninstall's strips, and the caches' progress in the same strip; the sheet is the
        // uninstall's own (below).
        PickFlowView {
            pick: vm.pick
            name: "apps"
            outcomeName: "appsOutcome"
            shown: vm.tab !== 2
            progressShown: shown && (vm.clearing || pick.state === "progress")
            progressText: vm.clearing ? vm.clearingText : pick.progressText
            progress: vm.clearing ? vm.clearingProgress : pick.progress
            outcomeShown: shown && !vm.placeholder && !vm.clearing && pick.state === "pick"
            busy: vm.busy
            undoAction: (function() { vm.stripAction() })
            confirms: false
        }
    }

    // Opened and closed imperatively: a popup's own close would break a binding on `visible`.
    Connections {
        target: vm
        function onConfirmChanged() {
            if (vm.confirmingCaches !== cachesAlert.visible) vm.confirmingCaches ? cachesAlert.open() : cachesAlert.close()
            if (vm.sheetOpen !== uninstallPopup.visible) vm.sheetOpen ? uninstallPopup.open() : uninstallPopup.close()
        }
    }

    AlertDialog {
        id: cachesAlert
        objectName: "clearCachesAlert"
        keyboardAfter: list
        title: vm.cachesTitle
        message: vm.cachesMessage
        acceptText: vm.cachesButton
        rejectText: "Cancel"
        destructive: true
        onConfirmed: vm.confirmClearCaches()
        // After a confirmation has been handled.
        onClosed: Qt.callLater(vm.cancelClearCaches)
    }

    SheetPopup {
        id: uninstallPopup
        objectName: "uninstallPopup"
        keyboardAfter: list
        title: vm.sheet.title
        message: vm.sheet.description
        onClosed: vm.cancelUninstall()
        onOpened: sheetContent.forceActiveFocus()
        contentItem: UninstallSheet {
            id: sheetContent
            sheet: vm.sheet
            onCancelled: vm.cancelUninstall()
            onMoved: vm.confirmUninstall()
        }
    }

    component LegendSwatch: Row {
        property color fill
        property string label
        spacing: 5
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 9
            radius: 2
            color: parent.fill
        }
        Text {
            textFormat: Text.PlainText
            text: parent.label
            font.pixelSize: 12
            color: Colors.secondary
        }
    }
}
