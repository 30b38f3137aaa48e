// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Installed Flatpak apps, read straight from the installations' folders (no flatpak command runs).
// An installation's "app" folder holds one folder per app id; an app is installed when
// "<id>/current" resolves. Its files live in "<id>/current/active": "files" (what the app sees as
// /app), "metadata" (a key file naming its command) and "export/share/applications/<id>.desktop".
// Unreadable folders and malformed files are skipped, never reported. Thread-safe: plain functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

struct FlatpakApp {
    std::string id;      // the app id, which is the folder name
    std::string folder;  // "<app root>/<id>", the app's own folder with every deployed version
    std::string name;    // "Name=" of its desktop file; the id when that gives none readable
};

// The user and the system installation: "$XDG_DATA_HOME/flatpak" and "/var/lib/flatpak", or the
// folders named by $FLATPAK_USER_DIR and $FLATPAK_SYSTEM_DIR, as flatpak itself reads them.
std::vector<std::string> flatpakInstallations();

// The app folders of those installations: "<installation>/app".
std::vector<std::string> flatpakAppRoots();

// True for a name Flatpak accepts as an app id: ASCII letters, digits, "_", "-" and ".", at least
// two dot-separated elements, none empty, at most 255 bytes. Rules out ".", ".." and odd bytes.
bool isFlatpakAppID(std::string_view id);

// The app installed in `folder` ("<app root>/<id>"); nullopt when the name is no app id, the folder
// is not a real folder, or "current" does not resolve.
std::optional<FlatpakApp> flatpakApp(const std::string& folder);

// The installed apps of one app root, in byte order of their ids.
std::vector<FlatpakApp> flatpakApps(const std::string& appRoot);

// True when `path` has the shape of a Flatpak app folder: "<...>/flatpak/app/<id>". Reads nothing,
// so value computations may tell Flatpak apps from ".app" bundles by their path alone.
bool isFlatpakAppFolder(std::string_view path);

// The file the app runs: "command=" of "[Application]" in its metadata, inside "files/bin" (a bare
// name) or "files" (an absolute "/app/..." path). nullopt when the metadata or command is missing
// or the command would lead outside "files".
std::optional<std::string> flatpakExecutable(const std::string& appFolder);

// The value of `key` in `[group]` of a desktop-entry style key file, spaces around it trimmed.
std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key);

}  // namespace quillmoor::platform
