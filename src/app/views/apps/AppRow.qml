// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One app of the list: its icon, its name over the split bar, when it was last opened, and its
// total. The selection, keyboard-focus and hover looks are drawn here; clicks and the context
// menu go to the view model.
Item {
    id: row

    required property string key
    required property string icon
    required property string name
    required property string total
    required property string lastOpened
    required property bool stale
    required property bool undated
    required property string lastOpenedHelp
    required property real appWidth
    required property real gap
    required property bool showsApp
    required property bool showsData
    required property string accessibleValue

    // False in a list too narrow for the column.
    property bool showsLastOpened: true
    property bool selected: false
    property bool focused: false
    readonly property bool hovered: hover.hovered

    signal picked()
    signal revealed()

    implicitHeight: line.implicitHeight + 14
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: accessibleValue
    Accessible.selected: selected

    RowHighlight {
        hovered: row.hovered
        ticked: row.selected
        current: row.focused
        washOpacity: ticked ? 0.09 : hovered ? 0.035 : 0
    }

    HoverHandler { id: hover }
    RowPointer {
        id: pointer
        menuComponent: menuMaker
        onLeftClicked: row.picked()
    }

    // The Menu key and Shift+F10 on the list's cursor row.
    function openMenu() { return pointer.openAtRow() }

    // Made at its first opening.
    property alias menu: pointer.menu
    Component {
        id: menuMaker
        AppMenu {
            objectName: "appRowMenu"
            title: Format.name(row.name)
            AppMenuItem {
                text: "Reveal in Files"
                onTriggered: row.revealed()
            }
        }
    }

    RowLayout {
        id: line
        x: ListInset.text
        y: 7
        width: row.width - 2 * ListInset.text
        spacing: 10

        AppIcon {
            path: row.icon
            size: 28
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Text {
                Layout.fillWidth: true
                text: Format.name(row.name)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.primary
            }
            AppSplitBar {
                Layout.preferredWidth: 150
                Layout.preferredHeight: 5
                appWidth: row.appWidth
                gap: row.gap
                showsApp: row.showsApp
                showsData: row.showsData
            }
        }
        Text {
            textFormat: Text.PlainText
            id: opened
            visible: row.showsLastOpened
            Layout.preferredWidth: 110
            text: row.lastOpened
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: row.stale ? Font.Medium : Font.Normal
            color: row.stale ? Colors.appStale : row.undated ? Colors.tertiary : Colors.primary
            HoverHandler { id: openedHover }
            AppToolTip { shown: openedHover.hovered && row.lastOpenedHelp !== ""; text: row.lastOpenedHelp }
        }
        Text {
            textFormat: Text.PlainText
            Layout.preferredWidth: 70
            horizontalAlignment: Text.AlignRight
            text: row.total
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Colors.primary
        }
    }
}
