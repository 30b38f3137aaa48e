// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One app the trashed-app watcher saw leave: a ".app" bundle or a launcher app's files now in the
// Trash, or a Flatpak app whose installation vanished while its data stayed. Plain value.

#include <string>

namespace quillmoor {

struct TrashedAppReport {
    std::string bundleID;  // never empty
    std::string name;      // display name (TrashPairing::appName)
    // The bundle's path in the Trash; for a Flatpak app, the app folder that vanished
    // ("<installation>/app/<id>"), which tells the two apart (platform::isFlatpakAppFolder).
    std::string path;
    // A launcher app (an AppImage or a program installed in the home folder): its desktop id is
    // `bundleID`, and its data is what the inventory found for it.
    bool launcher = false;
    bool operator==(const TrashedAppReport&) const = default;
};

}  // namespace quillmoor
