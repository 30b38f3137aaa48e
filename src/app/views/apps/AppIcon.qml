// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// An app's icon, `size` square, decoded off the GUI thread ("image://appicon/..."): the bundle's
// or the Flatpak's own icon, else our generic app symbol. Nothing shows while it loads.
Item {
    id: icon

    property string path: ""
    property real size: 28

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        visible: icon.path !== ""
        asynchronous: true
        cache: true
        smooth: true
        mipmap: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: Math.ceil(icon.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(icon.size * Screen.devicePixelRatio)
        // The generic symbol's colour goes without its "#", which would start the URL's fragment.
        source: icon.path === "" ? "" : "image://appicon/" + String(Colors.secondary).substring(1) + "/"
                                        + encodeURIComponent(icon.path)
    }
}
