// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What deleted apps left behind: the items of the "appLeftovers" finding grouped by app, and the
// bytes an app just moved to the Trash is known to have left in folders named after its identifier.
// Stateless and pure; callable from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/apps/app_info.h"
#include "core/apps/gone_apps.h"
#include "core/apps/trashed_app.h"
#include "core/findings/finding.h"
#include "platform/desktop_apps.h"
#include "support/date.h"

namespace quillmoor {

// The leftovers of one deleted app.
struct LeftoverGroup {
    std::string id;                          // the app identifier of the group's first item, in its own case
    std::optional<std::string> displayName;  // the app's name when known
    std::vector<FindingItem> items;          // in the finding's order
    std::optional<Date> removedAbout;        // when the app went to the Trash, else its items' newest date

    // The bytes a clear takes: the items' bytes summed (saturating at the ends of the 64-bit range),
    // a locked item's never counted.
    std::int64_t bytes() const;
    // Whether no clean can take any of it: it has items and every one is locked. Such a group is
    // shown with its reason, never ticked and never counted.
    bool held() const;
    // The first locked item, whose hold the group's row tells; none when no item is locked.
    const FindingItem* heldItem() const;

    bool operator==(const LeftoverGroup&) const = default;
};

struct Leftovers {
    Leftovers() = delete;

    // The app identifier of a leftover item: the path's last component less a trailing ".plist"
    // (exact case), or less ".desktop" for a launcher entry (a file in an "applications" folder),
    // whose desktop id it then is. Empty for a name of ".", ".." or nothing, which never stands for
    // an app.
    static std::string appIdentifier(std::string_view itemPath);

    // Groups the items of the "appLeftovers" finding by lower-cased app identifier, dropping items
    // of installed apps (`excluding` holds lower-cased bundle identifiers) and items without an
    // identifier. A locked item (no clean can take it) stays in its group, to be shown with its
    // reason; it never counts in the group's bytes and a clear never takes it. Identifiers
    // `trashed` recorded under one name within a few seconds (the several data names of one
    // launcher app) make one group. A group whose identifier is in `trashed` (keyed by lower-cased
    // identifier) takes its name and date from there; otherwise the first item named apart from
    // its identifier names it and the newest item date dates it. Larger groups first, then by id.
    // Empty without a finding. A launcher entry or icon of `leftFiles` (keyed by path) goes with
    // the group of its entry's desktop id, which the entry's name names when nothing recorded does.
    static std::vector<LeftoverGroup> group(const std::optional<Finding>& finding,
                                            const std::set<std::string>& excluding,
                                            const std::map<std::string, TrashedApp>& trashed,
                                            const std::map<std::string, GoneApps::LeftFile>& leftFiles = {});

    // The bytes of the locations named exactly after `bundleID` (ignoring case): Application
    // Support, Caches and Containers folders named after it, the "<id>.plist" preferences file, and
    // the folders of a Flatpak app's own data folder ".var/app/<id>". 0 when the identifier does
    // not look like a third-party one (Tagging::isLeftoverID).
    static std::int64_t listedBytes(const std::string& bundleID, const std::vector<DataLocation>& data);

    // The Flatpak apps of `before` that `after` no longer holds, keyed by lower-cased app id, with
    // the name they last had. A Flatpak app leaves no bundle in the Trash to name it, so this name
    // is the only one its leftovers can keep.
    static std::map<std::string, std::string> vanishedFlatpaks(const std::vector<AppInfo>& before,
                                                               const std::vector<AppInfo>& after);

    // Whether a path is still there (a link counts by what it points to).
    using Exists = std::function<bool(const std::string& path)>;

    // A gone launcher app as its data records it: its name, its program in the home folder and the
    // icon files of its own.
    struct Vanished {
        std::string name;
        std::optional<std::string> program;
        std::vector<std::string> icons = {};
        bool operator==(const Vanished&) const = default;
    };

    // The data the launcher apps of `before` left when they are gone: `after` no longer lists them
    // and `exists` finds neither their desktop file nor their program (a snap's folder; a home
    // program's own entry stays behind it and does not count). An app the launcher merely stopped
    // showing (hidden by the user, a TryExec not found, another desktop's only) is still
    // installed. Keyed by the lower-cased name of each of their data locations, with the app's
    // name and home program.
    static std::map<std::string, Vanished> vanishedDesktopData(const std::vector<AppInfo>& before,
                                                               const std::vector<AppInfo>& after, const Exists& exists);

    // The program of an app that lives in the home folder (an AppImage, a user's own program): the
    // app is installed exactly while something is at that path. None for other apps, and for a
    // shortcut, whose program is a runner.
    static std::optional<std::string> homeProgram(const AppInfo& app);
    // The icon files of its own that the launcher entry of such an app shows: once the app is
    // gone, nothing shows them.
    static std::vector<std::string> homeIcons(const AppInfo& app);

    // The files left in the launcher folders: `launchers` (entries left behind and their icons),
    // and the icons `trashed` recorded for gone home programs (keyed by the record's identifier),
    // less those of records in `installed` and icons a listed entry shows (`shown`: their "Icon="
    // values, each the file's name less its extension, or the file).
    static std::map<std::string, GoneApps::LeftFile> leftFiles(std::map<std::string, GoneApps::LeftFile> launchers,
                                                               const std::map<std::string, TrashedApp>& trashed,
                                                               const std::set<std::string>& installed,
                                                               const std::set<std::string>& shown);

    // The files of launcher entries left behind (platform::leftLaunchers), keyed by path: each
    // entry and its own icons, grouped by the program they ran under the id of its first entry
    // the launcher shows (else its first).
    static std::map<std::string, GoneApps::LeftFile> leftFiles(const std::vector<platform::LeftLauncher>& launchers);

    // The lower-cased names of the data locations of launcher apps in `apps`: never leftovers
    // while those apps are installed.
    static std::set<std::string> desktopDataNames(const std::vector<AppInfo>& apps);
    // The names the leftovers rule knows one app's data by: its id (lower-cased) and, for a
    // launcher app, each of its data folders' names; never "", "." or "..".
    static std::set<std::string> namesOf(const AppInfo& app);
};

}  // namespace quillmoor
