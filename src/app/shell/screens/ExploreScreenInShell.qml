// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The Explore screen as the shell shows it. Made by URL, on the first visit to its section.
ExploreScreen {
    required property AppShell appShell
    objectName: "exploreScreen"
    session: appShell.shell.session
    hasAccess: appShell.shell.access === Navigation.AccessGranted
}
