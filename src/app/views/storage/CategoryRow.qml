// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// One category row: the kind's icon (chevron, the arrow of a link to another screen, lock or
// nothing), the swatch, name and detail, then the share bar and "about" size, or a note in their
// place. Disclosure, page and link rows are buttons with a hover wash; a link's name is underlined
// while hovered, as a link's text is. Read-only and inert rows take no input.
AbstractButton {
    id: row

    property string name
    property string detail
    property color swatchColor
    property string sizeText
    // False for a zero, shown as it is rather than "about" it.
    property bool about: true
    property real fill
    property string kind: "inert"
    property string note
    property bool open: false
    signal activated()

    readonly property bool clickable: kind === "disclosure" || kind === "page" || kind === "link"
    readonly property bool leaves: kind === "link"

    enabled: clickable
    hoverEnabled: clickable
    focusPolicy: clickable ? Qt.StrongFocus : Qt.NoFocus
    implicitHeight: content.implicitHeight + 20
    Accessible.role: leaves ? Accessible.Link : clickable ? Accessible.Button : Accessible.StaticText
    Accessible.name: name + ", " + detail + ", " + (note.length > 0 ? note : (about ? "about " : "") + sizeText)
    onClicked: row.activated()
    Keys.onReturnPressed: row.activated()

    background: Rectangle {
        radius: 9
        color: Colors.infoPanel
        opacity: row.hovered || row.visualFocus ? 0.75 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.hoverDuration; easing: Motion.hoverEasing } }
    }

    contentItem: RowLayout {
        id: content
        spacing: 10

        Item {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            SymbolIcon {
                anchors.centerIn: parent
                visible: row.kind !== "inert"
                objectName: "categoryIcon"
                name: row.kind === "readOnly" ? "lock.fill" : row.leaves ? "arrow.up.right" : "chevron.right"
                size: row.kind === "readOnly" ? 12 : 10
                color: row.leaves ? Colors.accentInk : row.kind === "disclosure" ? Colors.secondary : Colors.tertiary
                rotation: row.kind === "disclosure" && row.open ? 90 : 0
                Behavior on rotation {
                    enabled: !Motion.reduced
                    NumberAnimation { duration: Motion.standardDuration; easing: Motion.standardEasing }
                }
            }
        }
        Swatch {
            color: row.swatchColor
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: row.name
                color: Colors.primary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.underline: row.leaves && row.hovered
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Text {
                id: detailText
                textFormat: Text.PlainText
                text: row.detail
                color: Colors.secondary
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
                HoverHandler { id: detailHover }
                // A line cut short by a narrow window is read whole here.
                AppToolTip { shown: detailHover.hovered && detailText.truncated; text: row.detail }
            }
        }
        Minibar {
            visible: row.note.length === 0
            fillColor: row.swatchColor
            fill: row.fill
        }
        AboutSize {
            objectName: "categorySize"
            visible: row.note.length === 0 && row.about
            sizeText: row.sizeText
            size: 13
            horizontalAlignment: Text.AlignRight
            // Room for "about 999.99 GB": a wider size than its column pushes its bar out of line.
            Layout.preferredWidth: 134
            Layout.minimumWidth: implicitWidth
            Accessible.ignored: true
        }
        Text {
            objectName: "categoryExactSize"
            textFormat: Text.PlainText
            visible: row.note.length === 0 && !row.about
            text: row.sizeText
            color: Colors.secondary
            font.pixelSize: 13
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 134
            Layout.minimumWidth: implicitWidth
            Accessible.ignored: true
        }
        Text {
            textFormat: Text.PlainText
            visible: row.note.length > 0
            text: row.note
            color: Colors.secondary
            font.pixelSize: 12
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 254
            Layout.minimumWidth: implicitWidth
            Accessible.ignored: true
        }
        Item { Layout.preferredWidth: 10 }
    }
}
