// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Quillmoor

// Three small cards side by side, as tall as the tallest: what grew this week, the biggest files,
// and the apps that take room unused (or the biggest apps). They only show; nothing reacts to a click.
RowLayout {
    id: tiles

    required property OverviewModel model

    spacing: 14

    Tile {
        objectName: "grewTile"
        tile: tiles.model.grewTile
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
    }
    Tile {
        objectName: "filesTile"
        tile: tiles.model.filesTile
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
    }
    Tile {
        objectName: "appsTile"
        tile: tiles.model.appsTile
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
    }
}
