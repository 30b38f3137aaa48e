// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// An app's icon, `size` square, decoded off the GUI thread ("image://appicon/..."): the bundle's
// or the Flatpak's own icon, else our generic app symbol. It sits on a tile a shade off the list's
// background, so artwork in white (or in black) still shows in light and in dark. Nothing but the
// tile shows while it loads.
Item {
    id: icon

    property string path: ""
    property real size: 28

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        objectName: "appIconTile"
        anchors.fill: parent
        radius: Math.round(icon.size * 0.24)
        color: Colors.appIcon.tile
        border.width: 1
        border.color: Colors.appIcon.edge
    }

    Image {
        anchors.centerIn: parent
        width: Math.round(icon.size * 0.78)
        height: width
        visible: icon.path !== ""
        asynchronous: true
        cache: true
        smooth: true
        mipmap: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
        // The generic symbol's colour goes without its "#", which would start the URL's fragment.
        source: icon.path === "" ? "" : "image://appicon/" + String(Colors.secondary).substring(1) + "/"
                                        + encodeURIComponent(icon.path)
    }
}
