// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// The Overview before the session is loaded: the first scan's card at zero, with its raccoon and
// progress lines, saying what Quillmoor can see when Full Disk Access is known to be off. Made by
// URL while the Overview waits for the session.
Flickable {
    id: scroller

    required property AppShell appShell

    objectName: "overviewScanning"
    contentWidth: width
    contentHeight: card.height + 40
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded; minimumSize: 0.1 }

    // No session: the moment is the first scan's, every figure at zero.
    OverviewModel {
        id: vm
        access: scroller.appShell.shell.navigation.access
    }

    ScanningCard {
        id: card
        objectName: "scanningCard"
        model: vm
        x: 20
        y: 20
        width: scroller.width - 40
    }
}
