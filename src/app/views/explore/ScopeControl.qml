// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// "Home" or "Whole disk", one chosen. "Whole disk" stays greyed without Full Disk Access and says
// why in its tool tip.
SegmentedControl {
    id: control

    property bool wholeDisk: false
    property bool wholeDiskEnabled: false
    property string wholeDiskHelp: ""
    signal picked(bool wholeDisk)

    accessibleName: "Map"
    compact: true
    model: [{ text: "Home", symbol: "house", name: "scopeHome" },
            { text: "Whole disk", symbol: "internaldrive", name: "scopeWholeDisk",
              enabled: control.wholeDiskEnabled, help: control.wholeDiskHelp }]
    currentIndex: wholeDisk ? 1 : 0
    onActivated: (index) => control.picked(index === 1)
}
