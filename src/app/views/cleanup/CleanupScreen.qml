// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Quillmoor

// The cleanup section: header with the headline and Clean (its confirmation anchored to the
// button), the disk bar, the filter bar and the findings list. Every figure comes from the view
// model over `session`. Keys: Up/Down move through rows, Right/Left open and close a finding,
// Space ticks, Return previews an item, Ctrl+Return asks to clean, Ctrl+F searches.
FocusScope {
    id: screen

    property QtObject session
    // Full Disk Access is off (or the banner is forced): the banner stands above everything.
    property bool accessBanner: false
    readonly property alias model: vm
    // A short window (a 900 x 600 one) gets a smaller headline and tighter margins, so the
    // findings keep most of the height.
    readonly property bool compact: height < 680

    // The stock controls take the screen's colours, light or dark.
    palette.window: Colors.windowBackground
    palette.windowText: Colors.primary
    palette.base: Colors.cardFill
    palette.alternateBase: Colors.cardAccentWash
    palette.text: Colors.primary
    palette.button: Colors.keepTint
    palette.buttonText: Colors.primary
    palette.brightText: Colors.checkboxGlyph
    palette.highlight: Colors.accent
    palette.highlightedText: Colors.checkboxGlyph
    palette.dark: Colors.accent
    palette.mid: Colors.cardBorder
    palette.placeholderText: Colors.tertiary

    implicitWidth: 760
    implicitHeight: 720

    CleanupModel {
        id: vm
        session: screen.session
    }

    Rectangle { anchors.fill: parent; color: Colors.windowBackground }

    Shortcut {
        sequence: "Ctrl+Return"
        enabled: vm.canClean
        onActivated: vm.requestClean()
    }
    Shortcut {
        sequence: StandardKey.Find
        onActivated: search.forceActiveFocus()
    }

    // Nothing safe left to clean: the all-clean screen in place of the findings area.
    Loader {
        id: allClean
        objectName: "allCleanLayer"
        anchors.fill: parent
        anchors.topMargin: screen.accessBanner ? banner.height + 12 : 0
        active: vm.allCleanShown
        visible: !screen.resultsCover
        opacity: active ? 1 : 0
        scale: active || Motion.reduced ? 1 : 0.98
        Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
        Behavior on scale { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
        sourceComponent: AllCleanView {
            objectName: "allClean"
            session: screen.session
            onToggle: (findingId) => vm.toggleAll(findingId)
            onUndo: vm.undo()
        }
        // The keyboard was on the findings list (Space took the last tick off): it goes on to the
        // same finding's tick box here.
        onLoaded: if (list.activeFocus) item.focusFinding(vm.cursorFinding())
    }
    // A tick on either screen leaves it on screen while the user is on it (the pointer over its
    // list, or the keyboard in the all-clean screen): the other screen orders and places its rows
    // otherwise. It comes once they leave. Not under the results, which hide the list.
    Binding {
        target: vm
        property: "screenHeld"
        value: results.active ? false
               : vm.allCleanShown ? (allClean.item ? allClean.item.userOnList : false)
               : list.pointerOnRows
    }

    AccessBanner {
        id: banner
        objectName: "accessBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        // Comes in from 6 px higher, fading; with reduced motion it only fades.
        anchors.topMargin: screen.accessBanner || Motion.reduced ? 12 : 6
        opacity: screen.accessBanner ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
        Behavior on anchors.topMargin { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: screen.accessBanner ? banner.height + 12 : 0
        spacing: 0
        // Under the results, once they cover it, nothing here is on screen, so none of it shows
        // for a screen reader either.
        visible: opacity > 0 && !screen.resultsCover
        opacity: vm.allCleanShown ? 0 : 1
        // Under the results nothing here takes the keyboard: Tab goes to the results' own controls.
        enabled: !results.active
        Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
        Behavior on anchors.topMargin { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }

        // ---- Header
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.topMargin: screen.compact ? 12 : 22
            spacing: 16

            ColumnLayout {
                spacing: 6
                visible: !vm.cleaning
                Text {
                    textFormat: Text.PlainText
                    objectName: "caption"
                    text: vm.captionText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Colors.secondary
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "headline"
                    text: vm.headlineText
                    font.pixelSize: screen.compact ? 32 : 46
                    font.bold: true
                    font.letterSpacing: screen.compact ? -0.8 : -1.2
                    color: Colors.primary
                    Accessible.name: vm.headlineText + " can be safely removed"
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "subtitle"
                    text: vm.subtitleText
                    font.pixelSize: 12
                    color: Colors.secondary
                }
            }
            // While a clean runs: what it is cleaning, the bytes cleaned of the total, and the
            // bar with what was freed, what went to the Trash and how many items are done.
            ColumnLayout {
                id: progressBlock
                objectName: "cleaningProgress"
                Layout.alignment: Qt.AlignBottom
                Layout.fillWidth: true
                Layout.maximumWidth: Math.max(implicitWidth, 420)
                spacing: 0
                visible: vm.cleaning
                // Comes in from 4 px below its place, fading; with Reduce Motion it only fades.
                opacity: vm.cleaning ? 1 : 0
                transform: Translate { y: vm.cleaning || Motion.reduced ? 0 : 4 }
                Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                Text {
                    textFormat: Text.PlainText
                    objectName: "cleaningStatus"
                    text: vm.statusText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Colors.secondary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.bottomMargin: 6
                    Accessible.ignored: true
                }
                Row {
                    objectName: "cleanedFigures"
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: vm.cleanedName
                    Text {
                        id: cleanedFigure
                        textFormat: Text.PlainText
                        objectName: "cleanedFigure"
                        text: vm.cleanedText
                        font.pixelSize: screen.compact ? 32 : 46
                        font.bold: true
                        font.letterSpacing: screen.compact ? -0.8 : -1.2
                        color: Colors.primary
                        Accessible.ignored: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "cleanedOf"
                        anchors.baseline: cleanedFigure.baseline
                        text: vm.cleanedOfText
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        color: Colors.secondary
                        Accessible.ignored: true
                    }
                }
                RowLayout {
                    objectName: "cleaningBarRow"
                    Layout.fillWidth: true
                    Layout.topMargin: 11
                    spacing: 10
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: "Cleaning progress"
                    Accessible.description: vm.progressValue
                    // The bar gives way before the figures beside it in a narrow window.
                    Rectangle {
                        implicitWidth: 280
                        implicitHeight: 6
                        Layout.fillWidth: true
                        Layout.minimumWidth: 60
                        Layout.maximumWidth: 280
                        radius: 3
                        clip: true  // the fill, still animating after the bar narrowed, stays inside it
                        color: Qt.alpha(Colors.diskBar.elseColor, 0.55)
                        Accessible.ignored: true
                        Rectangle {
                            objectName: "cleaningBarFill"
                            width: Math.max(6, parent.width * vm.progressFraction)
                            height: parent.height
                            radius: 3
                            color: Colors.diskBar.freedColor
                            Behavior on width { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "cleaningFigures"
                        text: vm.progressText
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Colors.secondary
                        maximumLineCount: 1
                        Accessible.ignored: true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            // The raccoon keeps the clean company, sitting 6 px low beside the progress.
            Loader {
                objectName: "cleaningMascot"
                active: vm.cleaning
                visible: active
                Layout.alignment: Qt.AlignBottom
                Layout.preferredWidth: 56
                Layout.preferredHeight: 50
                sourceComponent: MascotView {
                    id: mascot
                    size: 56
                    mood: MascotModel.Sparkles
                    decorative: true
                    transformOrigin: Item.Bottom
                    opacity: 0
                    scale: Motion.reduced ? 1 : 0.9
                    Component.onCompleted: { opacity = 1; scale = 1 }
                    Behavior on opacity { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                    Behavior on scale { NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing } }
                }
            }
            ProminentButton {
                id: cleanButton
                Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                objectName: "cleanButton"
                text: vm.cleanButtonText
                busy: vm.cleaning
                enabled: vm.canClean
                onClicked: vm.requestClean()

                // Lists what the clean will do to each finding, grouped by how it goes: deleted,
                // moved to the Trash, emptied from the Trash for good (in red). Return cleans, Esc
                // cancels; it closes when the clean starts or is cancelled, never by itself. A clean
                // that empties the Trash cannot be undone: it opens on Cancel, and Return cancels.
                Popup {
                    id: confirm
                    objectName: "confirmation"
                    y: cleanButton.height + 6
                    x: cleanButton.width - width
                    width: 360
                    padding: 18
                    visible: vm.confirming
                    // Takes the keyboard when it opens: Return presses the default, Esc cancels.
                    focus: true
                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                    onOpened: vm.confirmCannotBeUndone ? cancelClean.forceActiveFocus(Qt.TabFocusReason)
                                                       : confirmClean.forceActiveFocus()
                    onClosed: if (vm.confirming) vm.cancelClean()
                    HiddenWhileClosed { popup: confirm }
                    KeyboardReturn { popup: confirm; opener: cleanButton; keyboardAfter: list }
                    PopupAccessible { popup: confirm; name: vm.confirmTitle; description: vm.confirmMessage }
                    background: Rectangle {
                        radius: 12
                        color: Colors.popoverCardFill
                        border.color: Colors.popoverCardBorder
                    }
                    contentItem: ColumnLayout {
                        spacing: 0
                        Text {
                            textFormat: Text.PlainText
                            objectName: "confirmTitle"
                            text: vm.confirmTitle
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            font.letterSpacing: -0.3
                            color: Colors.primary
                        }
                        // Many findings scroll inside the popover instead of running off the window.
                        // The first section's space above it stays outside, so rows scrolled up
                        // are cut that far below the title, never right against it.
                        Flickable {
                            id: confirmScroll
                            objectName: "confirmLines"
                            Layout.fillWidth: true
                            Layout.topMargin: 14
                            // The most the rows may take before they scroll.
                            readonly property real room: Math.max(120, screen.height - 200 - Layout.topMargin)
                            Layout.preferredHeight: Math.min(confirmColumn.implicitHeight, room)
                            contentHeight: confirmColumn.implicitHeight
                            // Told by the rows against the room, not by the height laid out: that
                            // comes a frame after the rows as the pop-up opens, and the scroll bar
                            // would come and go before it is on screen.
                            clip: contentHeight > room
                            interactive: contentHeight > room
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {
                                policy: confirmScroll.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                                // Never up before the pop-up is, nor after it has gone.
                                visible: policy !== ScrollBar.AlwaysOff && confirm.opened
                            }
                            Column {
                                id: confirmColumn
                                width: confirmScroll.width
                                Repeater {
                                    model: vm.confirmLines
                                    delegate: Item {
                                        id: line
                                        required property string key
                                        required property string kind
                                        required property string title
                                        required property bool danger
                                        required property string pickedText
                                        required property string sizeText
                                        required property bool first
                                        required property bool last
                                        required property int index
                                        readonly property bool section: kind === "section"
                                        // Above a section 14 px; above the first, that is the scroll area's.
                                        readonly property real above: section && index > 0 ? 14 : 0
                                        objectName: "confirm-" + key
                                        width: confirmColumn.width
                                        implicitHeight: section ? sectionTitle.implicitHeight + above + 4
                                                                : rowLine.implicitHeight + 10
                                        Accessible.role: section ? Accessible.Heading : Accessible.StaticText
                                        Accessible.name: section ? title : title + (pickedText !== "" ? " " + pickedText : "") + ", " + sizeText
                                        Text {
                                            id: sectionTitle
                                            visible: line.section
                                            y: line.above
                                            textFormat: Text.PlainText
                                            text: line.section ? line.title : ""
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                            color: line.danger ? Colors.destructiveInk : Colors.secondary
                                            Accessible.ignored: true
                                        }
                                        // The block's lines: full above its first row and below its
                                        // last, fainter between rows.
                                        Rectangle {
                                            visible: !line.section
                                            width: parent.width
                                            height: 1
                                            color: Colors.separator
                                            opacity: line.first ? 1 : 0.5
                                        }
                                        Rectangle {
                                            visible: !line.section && line.last
                                            y: parent.height - 1
                                            width: parent.width
                                            height: 1
                                            color: Colors.separator
                                        }
                                        RowLayout {
                                            id: rowLine
                                            visible: !line.section
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: parent.width
                                            spacing: 10
                                            Row {
                                                Layout.fillWidth: true
                                                Layout.maximumWidth: implicitWidth
                                                clip: true
                                                Text {
                                                    id: findingName
                                                    textFormat: Text.PlainText
                                                    text: line.section ? "" : line.title
                                                    width: Math.min(implicitWidth, rowLine.width - bytes.implicitWidth - 18
                                                                    - (picked.visible ? picked.implicitWidth + 4 : 0))
                                                    elide: Text.ElideRight
                                                    font.pixelSize: 13
                                                    color: Colors.primary
                                                    Accessible.ignored: true
                                                }
                                                Text {
                                                    id: picked
                                                    visible: line.pickedText !== ""
                                                    textFormat: Text.PlainText
                                                    leftPadding: 4
                                                    anchors.baseline: findingName.baseline
                                                    text: line.pickedText
                                                    font.pixelSize: 12
                                                    color: Colors.secondary
                                                    Accessible.ignored: true
                                                }
                                            }
                                            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                                            Text {
                                                id: bytes
                                                textFormat: Text.PlainText
                                                text: line.sizeText
                                                font.pixelSize: 13
                                                font.weight: Font.DemiBold
                                                color: Colors.primary
                                                Accessible.ignored: true
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 16
                            spacing: 8
                            Item { Layout.fillWidth: true }
                            BorderedButton {
                                id: cancelClean
                                objectName: "cancelClean"
                                text: "Cancel"
                                pressesOnReturn: vm.confirmCannotBeUndone || visualFocus
                                Accessible.defaultButton: vm.confirmCannotBeUndone
                                onClicked: vm.cancelClean()
                            }
                            ProminentButton {
                                id: confirmClean
                                objectName: "confirmClean"
                                text: "Clean"
                                focus: true
                                pressesOnReturn: !vm.confirmCannotBeUndone || visualFocus
                                Accessible.defaultButton: !vm.confirmCannotBeUndone
                                onClicked: vm.clean()
                            }
                        }
                    }
                }
            }
        }

        // ---- Disk bar
        DiskBar {
            objectName: "diskBar"
            visible: screen.session !== null  // before the session: the header alone
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.topMargin: screen.compact ? 8 : 16
            segments: vm.segments
            elseShare: vm.elseShare
            freedShare: vm.freedShare
            freeShare: vm.freeShare
            freeText: vm.freeText
            totalText: vm.totalText
            afterText: vm.afterText
            hovered: vm.hovered
            onHoveredChanged: vm.hovered = hovered
        }

        // ---- Filter bar: one line, or, in a window too narrow for it, the search on a line of
        // its own under the filter and the sort.
        GridLayout {
            id: filterBar
            objectName: "filterBar"
            visible: screen.session !== null
            readonly property bool stacked: screen.width - 44 < safetyFilter.implicitWidth + search.Layout.minimumWidth
                                                                + sortControl.implicitWidth + 3 * columnSpacing
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.topMargin: screen.compact ? 8 : 14
            Layout.bottomMargin: 2
            columnSpacing: 10
            rowSpacing: 8
            enabled: !vm.cleaning

            SegmentedControl {
                id: safetyFilter
                Layout.row: 0
                Layout.column: 0
                objectName: "safetyFilter"
                accessibleName: "Show"
                model: [{ text: "All", name: "filterAll" },
                        { text: vm.safeFilterText, name: "filterSafe" },
                        { text: vm.reviewFilterText, name: "filterReview" }]
                currentIndex: vm.filter
                onActivated: (index) => vm.filter = index
            }
            SearchField {
                id: search
                objectName: "search"
                Layout.row: filterBar.stacked ? 1 : 0
                Layout.column: filterBar.stacked ? 0 : 1
                Layout.columnSpan: filterBar.stacked ? 3 : 1
                // Room to type, never the whole row on a wide window.
                Layout.fillWidth: true
                Layout.maximumWidth: filterBar.stacked ? Number.POSITIVE_INFINITY : 320
                Layout.minimumWidth: 120
                placeholderText: "Search findings"
                Accessible.name: "Search findings"
                text: vm.searchText
                clearable: true
                onTextEdited: vm.searchText = text
                onCleared: vm.searchText = ""
                Keys.onEscapePressed: vm.searchText = ""
            }
            Item { Layout.row: 0; Layout.column: filterBar.stacked ? 1 : 2; Layout.fillWidth: true }
            SegmentedControl {
                id: sortControl
                Layout.row: 0
                Layout.column: filterBar.stacked ? 2 : 3
                objectName: "sort"
                accessibleName: "Sort by"
                model: [{ text: "Size", name: "sortSize", help: "Sort by size or name" },
                        { text: "Name", name: "sortName", help: "Sort by size or name" }]
                currentIndex: vm.sort
                onActivated: (index) => vm.sort = index
            }
        }

        // ---- Findings list
        ListView {
            id: list
            objectName: "findingsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // In the column of the bars above it: the rows' highlight never reaches past them.
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            topMargin: 2
            bottomMargin: 12
            clip: true
            focus: true
            // A stop of its own in the Tab order. The current row shows the focus; before there is
            // one, the ring around the list does.
            activeFocusOnTab: true
            interactive: !vm.cleaning
            enabled: !vm.cleaning
            model: vm.rows
            highlightFollowsCurrentItem: false
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Accessible.role: Accessible.List
            Accessible.name: "Findings"

            HoverHandler { id: findingsHover }
            // The pointer is on the rows, not in the blank below the last one.
            readonly property bool pointerOnRows: findingsHover.hovered
                && findingsHover.point.position.y < originY + contentHeight - contentY

            // The cursor is the view model's, by row key; Ctrl+Return is left to the clean's shortcut.
            Keys.onPressed: (event) => cursor.press(event)
            ListCursor {
                id: cursor
                view: list
                viewModel: vm
                cursorKey: vm.cursorKey
                plainKeysOnly: true
                keys: ({ [Qt.Key_Up]: CleanupModel.KeyUp, [Qt.Key_Down]: CleanupModel.KeyDown,
                         [Qt.Key_Right]: CleanupModel.KeyRight, [Qt.Key_Left]: CleanupModel.KeyLeft,
                         [Qt.Key_Space]: CleanupModel.KeySpace, [Qt.Key_Return]: CleanupModel.KeyReturn,
                         [Qt.Key_Enter]: CleanupModel.KeyReturn })
            }

            // Rows come and go with the standard animation: findings from 8 px above at 98 %,
            // items from 6 px above, each after the delay its row carries (the undo stagger, the
            // items' cascade); with Reduce Motion, a fade.
            add: Transition {
                id: addRow
                SequentialAnimation {
                    PropertyAction { property: "opacity"; value: 0 }
                    PauseAnimation { duration: Math.max(0, addRow.ViewTransition.item ? addRow.ViewTransition.item.delay : 0) }
                    ParallelAnimation {
                        NumberAnimation { property: "opacity"; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
                        NumberAnimation {
                            property: "y"
                            from: addRow.ViewTransition.destination.y - screen.rowOffset(addRow.ViewTransition.item)
                            to: addRow.ViewTransition.destination.y
                            duration: Motion.standardDuration
                            easing: Motion.standardEasing
                        }
                        NumberAnimation {
                            property: "scale"
                            from: screen.rowScale(addRow.ViewTransition.item)
                            to: 1
                            duration: Motion.standardDuration
                            easing: Motion.standardEasing
                        }
                    }
                }
            }
            remove: Transition {
                id: removeRow
                SequentialAnimation {
                    PauseAnimation { duration: Math.max(0, removeRow.ViewTransition.item ? removeRow.ViewTransition.item.delay : 0) }
                    ParallelAnimation {
                        NumberAnimation { property: "opacity"; to: 0; duration: Motion.standardDuration; easing: Motion.standardEasing }
                        NumberAnimation {
                            property: "scale"
                            to: screen.rowScale(removeRow.ViewTransition.item)
                            duration: Motion.standardDuration
                            easing: Motion.standardEasing
                        }
                    }
                }
            }
            // A re-sort moves rows: the moved ones slide with the displaced ones, never jumping
            // into places others are still leaving (with Reduce Motion both simply land).
            move: Transition {
                NumberAnimation { property: "y"; duration: Motion.reduced ? 0 : Motion.standardDuration; easing: Motion.standardEasing }
            }
            displaced: Transition {
                NumberAnimation { property: "y"; duration: Motion.standardDuration; easing: Motion.standardEasing }
                // An interrupted insertion still ends fully shown.
                NumberAnimation { properties: "opacity,scale"; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing }
            }

            // One delegate per kind of row, each taking only the values it shows. Every row
            // answers `kind`, `delay` and `index` for the transitions and the keyboard.
            delegate: DelegateChooser {
                role: "kind"
                DelegateChoice {
                    roleValue: "group"
                    RowLayout {
                        id: groupRow
                        required property int index
                        required property string kind
                        required property string title
                        required property string sizeText
                        readonly property int delay: -1
                        width: ListView.view.width
                        height: 36
                        Accessible.role: Accessible.Heading
                        Accessible.name: groupRow.title + ", " + groupRow.sizeText
                        Text {
                            textFormat: Text.PlainText
                            objectName: "groupTitle"
                            Layout.leftMargin: ListInset.text
                            Layout.topMargin: 10
                            text: groupRow.title
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.5
                            color: Colors.secondary
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            textFormat: Text.PlainText
                            Layout.rightMargin: ListInset.text
                            Layout.topMargin: 10
                            text: groupRow.sizeText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Colors.secondary
                        }
                    }
                }
                DelegateChoice {
                    roleValue: "finding"
                    FindingRow {
                        id: findingRow
                        required findingId
                        required title
                        required detail
                        required sizeText
                        required ofText
                        required checkState
                        required selectable
                        required expanded
                        required colorValue
                        required inkLight
                        required keep
                        required safety
                        required symbol
                        required property int index
                        required property string kind
                        required property string key
                        required property int delay
                        width: ListView.view.width
                        objectName: "finding-" + findingId
                        highlighted: vm.hovered === findingId
                        current: list.activeFocus && vm.cursorKey === key
                        onToggleExpanded: { vm.placeCursor(key); vm.toggleExpanded(findingId) }
                        onToggleAll: vm.toggleAll(findingId)
                        onHoverChanged: (inside) => {
                            if (inside) vm.hovered = findingRow.findingId
                            else if (vm.hovered === findingRow.findingId) vm.hovered = ""
                        }
                    }
                }
                DelegateChoice {
                    roleValue: "item"
                    ItemRow {
                        id: itemRow
                        required title
                        required path
                        required isDirectory
                        required tag
                        required tagActive
                        required stuckText
                        required sizeText
                        required selectable
                        required selected
                        required property int index
                        required property string kind
                        required property string key
                        required property int delay
                        width: ListView.view.width
                        itemKey: key
                        buttonsWidth: screen.itemButtonsWidth
                        current: list.activeFocus && vm.cursorKey === key
                        onToggle: vm.toggleItem(key)
                        onReveal: vm.reveal(key)
                        onLook: vm.look(key)
                    }
                }
            }

            FocusRing {
                anchors.fill: parent
                anchors.margins: 1
                innerRadius: 8
                shown: list.activeFocus && vm.cursorKey === ""
            }

            // Nothing passes the filter: what to do about it, under a symbol.
            Column {
                objectName: "noMatches"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 360)
                spacing: 6
                visible: vm.noMatchesText !== ""
                Icon {
                    objectName: "noMatchesSymbol"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: vm.noMatchesSymbol
                    size: 30
                    color: Colors.tertiary
                    Accessible.ignored: true
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "noMatchesTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: vm.noMatchesText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Colors.secondary
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "noMatchesHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: vm.noMatchesHint
                    font.pixelSize: 12
                    color: Colors.secondary
                }
            }
        }

        RevealStrip {
            objectName: "cleanupRevealStrip"
            notice: vm.revealNotice
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 14
        }
    }

    // The results cover the findings (and the all-clean screen) whole: faded in, they hide them.
    readonly property bool resultsCover: results.item ? results.item.opacity === 1 : false
    // The results of the finished clean, over everything, until the user leaves them.
    Loader {
        id: results
        objectName: "resultsLayer"
        anchors.fill: parent
        active: vm.resultReady
        sourceComponent: DoneView {
            objectName: "results"
            result: vm.result
            opacity: shown ? 1 : 0
            scale: shown || Motion.reduced ? 1 : 0.98
            Behavior on opacity { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
            Behavior on scale { NumberAnimation { duration: Motion.resultDuration; easing: Motion.resultEasing } }
            onUndo: vm.undo()
            onEmptyTrashed: vm.emptyTrashed()
            onReview: vm.dismissDone()
        }
    }
    // Undo and Review let the results go: hidden whole first, so none of them comes up as they go.
    // The keyboard they held goes on to the findings (or the all-clean screen), once they are gone.
    QuietTeardown {
        item: results.item
        onItemChanged: if (!item) Qt.callLater(screen.keyboardAfterResults)
    }
    function keyboardAfterResults() {
        const holder = screen.Window.activeFocusItem
        if (holder && holder.activeFocusOnTab && holder.visible && holder.enabled) return
        if (vm.allCleanShown && allClean.item) allClean.item.focusFinding("")
        else list.forceActiveFocus(Qt.TabFocusReason)
    }

    AlertDialog {
        id: undoAlert
        objectName: "undoAlert"
        keyboardAfter: list
        title: "Some items couldn't be put back"
        message: vm.undoAlertText
        onClosed: vm.dismissUndoAlert()
    }
    Connections {
        target: vm
        function onUndoAlertChanged() { if (vm.undoAlertText !== "") undoAlert.open() }
    }

    FilePreview {
        encodedPath: vm.previewPath
        onStep: (delta) => vm.stepPreview(delta)
        onDismissed: { vm.closePreview(); list.forceActiveFocus() }
    }

    // The item rows' hover buttons, measured once for every row: text, 7 px padding each side.
    TextMetrics { id: revealText; font.pixelSize: 11; text: "Reveal" }
    TextMetrics { id: previewText; font.pixelSize: 11; text: "Preview" }
    readonly property real itemButtonsWidth: Math.ceil(revealText.advanceWidth) + Math.ceil(previewText.advanceWidth) + 4 * 7 + 4

    // How far above its place a row starts when it comes in, and at what scale.
    function rowOffset(row) {
        if (!row || Motion.reduced) return 0
        return row.kind === "finding" ? 8 : row.kind === "item" ? 6 : 0
    }
    function rowScale(row) {
        return row && row.kind === "finding" && !Motion.reduced ? 0.98 : 1
    }

}
