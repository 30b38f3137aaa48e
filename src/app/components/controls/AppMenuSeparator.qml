// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T
import Quillmoor

// A hairline between groups of an AppMenu's entries.
T.MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    implicitWidth: 180
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    contentItem: Rectangle {
        implicitHeight: 1
        color: Colors.separator
    }
}
