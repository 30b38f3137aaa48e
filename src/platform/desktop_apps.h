// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's applications with what installed each: every desktop entry the launcher shows
// (platform::visibleDesktopEntries), told apart by where it comes from:
//   - package:   the dpkg package owning the desktop file: its version and installed size;
//   - snap:      "X-SnapInstanceName=", "snap run" or "/snap/bin/...": "<snap root>/<name>", the
//                size of its ".snap" file and the version in "current/meta/snap.yaml";
//   - appImage:  an entry running an AppImage inside the home folder: that file and its size;
//   - userLocal: an entry running another program inside the home folder: the folder it lives in
//                ("<folder>/bin/<program>" counts as "<folder>") when that folder is the app's
//                own install (platform/install_folder.h), else the program alone;
//   - other:     any other entry (a program installed by hand outside the home folder).
// Flatpak entries are left out: the Flatpak installations list those apps (platform/flatpak.h).
// An entry whose program is an absolute path inside the home folder that no longer exists is left
// out too: that app is gone. Thread-safe: plain functions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"

namespace quillmoor::platform {

enum class DesktopAppSource { package, snap, appImage, userLocal, other };

struct DesktopApp {
    DesktopEntry entry;
    DesktopAppSource source = DesktopAppSource::other;
    std::string installPath;                // what uninstalling would remove; the desktop file for a package
    std::optional<std::string> executable;  // the program the entry runs, resolved
    std::string owner;                      // the package or snap name
    std::optional<std::string> version;
    std::optional<std::int64_t> bytes;  // nullopt: a folder the caller measures
    bool system = false;                // an essential or required package, or one of the desktop's own
};

struct DesktopPlaces {
    std::vector<std::string> applicationFolders;
    std::string path;  // the PATH value programs are looked up in
    std::vector<std::string> locales;
    std::vector<std::string> desktops;  // the running desktop's names (OnlyShowIn/NotShowIn)
    std::string home;
    std::string dpkgRoot = "/var/lib/dpkg";
    std::string snapRoot = "/snap";
    std::string snapFiles = "/var/lib/snapd/snaps";

    // This machine's: applicationFolders(), $PATH, messageLocales(), currentDesktops(), the home
    // folder, and dpkg's database in $DPKG_ADMINDIR when that names a folder (as dpkg reads it).
    static DesktopPlaces system();
};

std::vector<DesktopApp> desktopApps(const DesktopPlaces& places);

// True when the file starts like an AppImage (an ELF file with "AI" and type 1 or 2 at byte 8)
// or its name ends in ".AppImage" (any case).
bool isAppImage(const std::string& file);

}  // namespace quillmoor::platform
