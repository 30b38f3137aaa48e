// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The Leftovers tab's page: what removed apps left behind.
Item {
    property var session
}
