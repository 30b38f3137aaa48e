// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// AppsModel: the inventory of installed apps with the data each keeps in the user's Library (for
// a Flatpak app, in "~/.var/app/<id>"; for a launcher app, in the XDG data folders), and the small rules the apps
// screens use. Stateless.
//
// The per-app pass of an inventory runs on the serial utility queue "quillmoor.appsModel"; the
// folders the scan's size tree does not cover are then summed by direct walks on that queue at the
// requested priority, each distinct folder once. Await inventory() from a thread with a Qt event
// loop. Nothing fails: what cannot be read is left out, counted 0 or marked absent. Every test of
// the file system uses lstat; symbolic links are never followed.

#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/apps/app_info.h"
#include "core/scan/scan_extras.h"
#include "core/scan/scan_queues.h"
#include "core/storage/app_bundle.h"
#include "support/date.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

struct AppsModel {
    AppsModel() = delete;

    using SizeOf = std::function<std::optional<std::int64_t>(const std::string& path)>;
    using LastOpened = std::function<std::optional<Date>(const std::string& path)>;

    // True for names that many apps share ("Electron", "Java", "Python", "Chromium", "Node",
    // "Helper", "Updater", in any case); such names never claim data.
    static bool isGenericName(std::string_view name);
    // True for generic names and for the folders of the desktop and its services that many apps
    // share ("gtk-3.0", "dconf", "autostart", "applications", ...): never an app's own data.
    static bool isSharedDataName(std::string_view name);

    // The data locations of one app under `home`: for each kind in declaration order, the
    // entries of "Library/<kind folder>" that belong to the app (not links), by name ascending,
    // each sized by `sizeOf`. For a Flatpak app (`flatpak`), the folders "cache", "data" and
    // "config" of "~/.var/app/<id>" instead, as caches, Application Support and preferences.
    // An app of the desktop's launcher (its bundle carries DesktopFacts) is given, in the
    // inventory, the entries of "~/.local/share", "~/.cache", "~/.config" and "~/.local/state"
    // named exactly like its desktop id, the id's last dotted part, its program or window class
    // (never a shared name), and a snap its "~/snap/<name>".
    // Empty when the identifier is empty, ".", ".." or holds "/", or the Library (or the app's
    // data folder) is not a real folder. Names that are empty, ".", "..", hold "/" or are
    // generic never match.
    static std::vector<DataLocation> dataLocations(const std::string& bundleID, const std::vector<std::string>& names,
                                                   const std::string& home, const SizeOf& sizeOf, bool flatpak = false);

    // One record per bundle, in order, worked out on `queues.appsModel`. `tree` is the last home
    // scan's size tree, shared, never copied (null, or a node with an empty path: none);
    // `lastOpened` is called on that queue. Once `stop` is requested, folders not yet measured
    // count 0 and the result still comes back.
    static QCoro::Task<std::vector<AppInfo>> inventory(std::shared_ptr<ScanQueues> queues,
                                                       std::vector<AppBundle> bundles, std::string home,
                                                       std::shared_ptr<const SizeNode> tree, QualityOfService priority,
                                                       LastOpened lastOpened, std::stop_token stop = {});

    // When the app (or file) at `path` was last used: the access time of the file it runs (a
    // bundle's "Contents/MacOS/<CFBundleExecutable>", a Flatpak app's command) or of the file
    // itself; never a folder's. Absent when unknown (see platform::lastAccess).
    static std::optional<Date> lastOpened(const std::string& path);

    // The name an app is listed by: its own, or for one of several AppImages of that name, the name
    // with its version ("Inkpot 2.1"), else with its file ("Inkpot (Inkpot-2.2.AppImage)") when
    // versions do not tell the copies apart, with its folder where another copy has the same file
    // name ("Inkpot (Downloads/Inkpot.AppImage)"). Raw bytes, as the bundle's name is.
    static std::string listedName(const AppInfo& app, const std::vector<AppInfo>& inventory);

    // The name of one copy of an AppImage, told apart as listedName does from every other copy of
    // it: the listed ones and those without an entry of their own (`DesktopFacts::copies`).
    // `whole` is the name ("Inkpot (Applications/Inkpot.AppImage)"; the app's own name when it has
    // no other copy); `by` says what tells it apart, and `part` is that alone: the version, the
    // file name, or the folder (its name, or its whole path where another copy's folder has that
    // name too).
    struct CopyName {
        enum class By { nothing, version, file, folder };
        std::string whole;
        By by = By::nothing;
        std::string part;
        bool operator==(const CopyName&) const = default;
    };
    static CopyName copyName(const AppInfo& app, const std::vector<AppInfo>& inventory);

    // The apps, in order, last opened at or before `now` less `days` days; never apps with no date.
    static std::vector<AppInfo> unused(const std::vector<AppInfo>& apps, Date now, int days);
    // The same test for one app.
    static bool isUnused(const AppInfo& app, Date now, int days);

    // The allocated size of a path that is not a folder (a link: the link itself); absent when it
    // has no status or is a folder.
    static std::optional<std::int64_t> fileBytes(const std::string& path);

    // True when the group-container entry `name` belongs to `bundleID` (both compared ignoring
    // case): the id itself, or "<TEAMID>.<id>" with a ten-character upper-case team prefix, or
    // "group.<id>".
    static bool isGroupContainerOf(std::string_view name, std::string_view bundleID);
};

}  // namespace quillmoor
