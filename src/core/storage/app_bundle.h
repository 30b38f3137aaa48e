// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An application bundle found on disk, as the bundle scanner reports it and the scan cache keeps it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_apps.h"
#include "support/enum_names.h"
#include "support/json.h"

namespace quillmoor {

using AppSource = platform::DesktopAppSource;
template <>
struct EnumNames<AppSource> {
    static constexpr std::array<std::string_view, 6> names{"package",   "snap",  "appImage",
                                                           "userLocal", "other", "shortcut"};
};

// What a desktop entry tells about an app it lists (absent for ".app" bundles and Flatpak apps).
struct DesktopFacts {
    AppSource source = AppSource::other;
    std::string entry;                      // the desktop file
    std::optional<std::string> executable;  // the program it runs: its access time is "last opened",
                                            // except for a shortcut, whose program is its runner
    std::optional<std::string> version;
    std::string icon;                           // "Icon=": a theme name or a path
    std::string owner;                          // the package or snap name
    std::vector<std::string> names;             // more names its data may carry: the program's, the window class
    bool system = false;                        // comes with the system: listed, never removed
    std::vector<platform::AppFile> icons = {};  // a shortcut's icon files of its own
    // A user-local program that is part of a larger install not plainly the app's own: that
    // install's folder, the tool that manages it ("" when none), and whether it is offered.
    std::string installFolder = {};
    std::string installManager = {};
    bool installOffered = false;
    // An AppImage's other copies wherever the home keeps programs
    // (platform::appImageCopies), listed or not.
    std::vector<std::string> copies = {};
    std::int64_t entryBytes = 0;  // the desktop file's allocated size, for a user's own app
    bool operator==(const DesktopFacts&) const = default;
};

struct AppBundle {
    std::string path;                                    // absolute path of the bundle folder; its identity
    std::optional<std::string> bundleID;                 // absent when the bundle's information could not be read
    std::string name;                                    // display name without ".app"
    std::int64_t bytes = 0;                              // allocated size
    std::optional<DesktopFacts> desktop = std::nullopt;  // for an app of the desktop's launcher
    bool operator==(const AppBundle&) const = default;
};

// {"path", "bundleID" (left out when absent), "name", "bytes", "desktop" (left out when absent:
// {"source", "entry", "executable"?, "version"?, "icon", "owner", "names", "system", "icons"? ([{"path", "bytes"}]),
// "installFolder"?, "installManager"?, "installOffered"?, "copies"?, "entryBytes"?})}, the optional ones left
// out when empty or false and read so when missing; reading throws DecodingError.
Json toJson(const AppBundle& bundle);
AppBundle appBundleFromJson(const Json& value);

}  // namespace quillmoor
