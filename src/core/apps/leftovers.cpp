// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/leftovers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/findings/tagging.h"
#include "platform/flatpak.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// A Flatpak app keeps its data in ".var/app/<id>/{cache,data,config}": the folder above the
// location is named after the identifier.
bool isFlatpakDataOf(std::string_view path, std::string_view lowerID) {
    // For "/home/u/.var/app/org.Foo.Bar/cache" this is the folder "org.Foo.Bar", compared
    // lower-cased; `lowerID` must therefore already be lower-cased.
    const std::string_view app = parentPath(path);
    if (asciiLower(lastComponent(app)) != lowerID) return false;
    const std::string_view root = parentPath(app);
    // Accepts the root as a whole relative path or below another folder; the slash in the suffix
    // keeps a folder such as "my.var" from passing.
    return root == ".var/app" || root.ends_with("/.var/app");
}

// A launcher app's data carries several names (its program's, its window class's), each recorded
// as trashed with the app's name in one pass: the group of an earlier key recorded with the same
// name within a few seconds is that app's too.
std::optional<std::size_t> sameRemoval(const std::string& key, const std::vector<std::string>& groupKeys,
                                       const std::map<std::string, TrashedApp>& trashed) {
    constexpr double onePass = 5;  // seconds
    const auto record = trashed.find(key);
    if (record == trashed.end()) return std::nullopt;
    // Each group is compared by the key that opened it, not by keys merged later, so the five
    // seconds do not chain: with records of one name at 0, 4 and 8 seconds, the second joins the
    // first, but the third is 8 seconds from it and opens its own group.
    for (std::size_t i = 0; i < groupKeys.size(); ++i) {
        const auto other = trashed.find(groupKeys[i]);
        if (other != trashed.end() && other->second.name == record->second.name &&
            std::abs(other->second.at.since(record->second.at)) <= onePass)
            return i;
    }
    return std::nullopt;
}

}  // namespace

std::int64_t LeftoverGroup::bytes() const {
    std::int64_t total = 0;
    for (const auto& item : items)
        if (!item.locked) total = bytes::add(total, item.bytes);
    return total;
}

bool LeftoverGroup::held() const {
    // `all_of` is true for an empty list, so the first test keeps a group without items from
    // counting as held.
    return !items.empty() &&
           std::all_of(items.begin(), items.end(), [](const FindingItem& item) { return item.locked; });
}

const FindingItem* LeftoverGroup::heldItem() const {
    const auto it = std::find_if(items.begin(), items.end(), [](const FindingItem& item) { return item.locked; });
    // The pointer leads into `items` and is valid only while that vector is neither changed nor
    // destroyed.
    return it == items.end() ? nullptr : &*it;
}

std::string Leftovers::appIdentifier(std::string_view itemPath) {
    std::string_view name = lastComponent(itemPath);
    if (name.ends_with(".plist")) name.remove_suffix(6);
    // The parent folder is checked so that a ".desktop" name elsewhere, such as
    // "~/.config/foo.desktop", keeps its suffix. The test for dots below must follow both cuts,
    // since "..plist" becomes "." only here.
    if (name.ends_with(".desktop") && lastComponent(parentPath(itemPath)) == "applications") name.remove_suffix(8);
    // "." and ".." name the folder itself or its parent, never an app; grouping them would offer
    // the whole data folder as one app's leftovers.
    if (name == "." || name == "..") return {};
    return std::string(name);
}

// Works in three passes: items are assigned to groups, each group gets its name and date, then the
// groups are sorted by size. `groups` and `keys` run in parallel, so `keys[i]` is the key that
// opened `groups[i]`, while `indexOf` also leads merged keys to their group.
std::vector<LeftoverGroup> Leftovers::group(const std::optional<Finding>& finding,
                                            const std::set<std::string>& excluding,
                                            const std::map<std::string, TrashedApp>& trashed,
                                            const std::map<std::string, GoneApps::LeftFile>& leftFiles) {
    if (!finding) return {};
    std::vector<LeftoverGroup> groups;
    std::vector<std::string> keys;  // lower-cased identifier of each group
    std::unordered_map<std::string, std::size_t> indexOf;
    std::map<std::string, std::string> entryNames;  // lower-cased desktop id -> the entry's name
    for (const auto& item : finding->items) {
        // What no clean can take stays with its group: shown with its reason, never offered.
        const auto left = leftFiles.find(item.path);
        // A recorded launcher file takes the id of its record, because an icon's own file name
        // need not be the app's id.
        std::string id = left != leftFiles.end() ? left->second.id : appIdentifier(item.path);
        if (id.empty()) continue;
        if (left != leftFiles.end()) entryNames.try_emplace(asciiLower(id), left->second.name);
        std::string key = asciiLower(id);
        // Checked before any group is opened, so an installed app never leaves an empty group
        // behind.
        if (excluding.contains(key)) continue;
        auto it = indexOf.find(key);
        if (it == indexOf.end()) {
            // `groups.size()` stands for "open a new group": with two groups and no match the
            // index is 2, which equals the size below and leads to the push. A match gives 0 or 1
            // and adds only the new key to `indexOf`.
            const std::size_t index = sameRemoval(key, keys, trashed).value_or(groups.size());
            it = indexOf.emplace(key, index).first;
            if (index == groups.size()) {
                groups.push_back({std::move(id), std::nullopt, {}, std::nullopt});
                // `key` can be moved because `indexOf` took its own copy above. The push must go
                // with the one to `groups`, or the indexes would drift apart.
                keys.push_back(std::move(key));
            }
        }
        groups[it->second].items.push_back(item);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        LeftoverGroup& group = groups[i];
        // A trash record settles both name and date, so the guesses below are skipped. Merged keys
        // need no lookup of their own, as `sameRemoval` joined them for having the same name.
        if (const auto entry = trashed.find(keys[i]); entry != trashed.end()) {
            group.displayName = entry->second.name;
            group.removedAbout = entry->second.at;
            continue;
        }
        if (const auto entry = entryNames.find(keys[i]); entry != entryNames.end()) group.displayName = entry->second;
        for (const auto& item : group.items) {
            if (group.displayName) break;
            // An item named exactly like its identifier tells nothing new, so the first one with
            // another name is used; if there is none, `displayName` stays empty.
            if (item.name != appIdentifier(item.path)) {
                group.displayName = item.name;
                break;
            }
        }
        for (const auto& item : group.items) {
            // The first item sets the date and later ones replace it only when newer. Locked items
            // count here, although `bytes` leaves them out.
            if (!group.removedAbout || item.modified > *group.removedAbout) group.removedAbout = item.modified;
        }
    }
    // Sizes are summed once up front, so the comparison does not add up the items again each time,
    // and indexes are sorted instead of whole groups.
    std::vector<std::int64_t> sizes;
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        order[i] = i;
        sizes.push_back(groups[i].bytes());
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (sizes[a] != sizes[b]) return sizes[a] > sizes[b];
        // Two groups never have the same id, since equal ids share a key, so this tie-break gives
        // a fixed order although `std::sort` is not stable.
        return groups[a].id < groups[b].id;
    });
    std::vector<LeftoverGroup> out;
    out.reserve(groups.size());
    // `order` holds each index once, so no group is moved from twice.
    for (std::size_t i : order) out.push_back(std::move(groups[i]));
    return out;
}

// Compares lower-cased names by the kind of location: "org.Foo.Bar" looks for "org.foo.bar" or,
// among preferences, "org.foo.bar.plist". Flatpak folders are called "cache", "data" or "config",
// so they are recognised by the folder above them instead.
std::int64_t Leftovers::listedBytes(const std::string& bundleID, const std::vector<DataLocation>& data) {
    if (!Tagging::isLeftoverID(bundleID)) return 0;
    const std::string lowerID = asciiLower(bundleID);
    const std::string lowerPlist = lowerID + ".plist";
    std::int64_t total = 0;
    for (const auto& location : data) {
        const std::string name = asciiLower(lastComponent(location.path));
        bool listed = false;
        switch (location.kind) {
            case DataLocationKind::applicationSupport:
            case DataLocationKind::caches:
                listed = name == lowerID || isFlatpakDataOf(location.path, lowerID);
                break;
            case DataLocationKind::containers:
                listed = name == lowerID;
                break;
            case DataLocationKind::preferences:
                listed = name == lowerPlist || isFlatpakDataOf(location.path, lowerID);
                break;
            default:
                break;
        }
        // A location whose size is not known adds nothing, so the total can be lower than what is
        // really left.
        if (listed) total = bytes::add(total, location.bytes.value_or(0));
    }
    return total;
}

// `present` takes in the apps of `after` from any source, so an id that came back as something
// other than a Flatpak is not reported gone. Apps without a name are skipped, as the name is what
// the result is for, and of two entries with one id the first keeps its name.
std::map<std::string, std::string> Leftovers::vanishedFlatpaks(const std::vector<AppInfo>& before,
                                                               const std::vector<AppInfo>& after) {
    std::set<std::string> present;
    for (const auto& app : after)
        if (app.bundle.bundleID) present.insert(asciiLower(*app.bundle.bundleID));
    std::map<std::string, std::string> gone;
    for (const auto& app : before) {
        if (!app.bundle.bundleID || !platform::isFlatpakAppFolder(app.bundle.path)) continue;
        std::string key = asciiLower(*app.bundle.bundleID);
        if (present.contains(key) || app.bundle.name.empty()) continue;
        gone.emplace(std::move(key), app.bundle.name);
    }
    return gone;
}

}  // namespace quillmoor

namespace quillmoor {

namespace {

// A launcher app is installed while its desktop file or its program is there. The entry of an
// AppImage or a program in the home folder only points at that program: with the program gone,
// the entry left behind no longer stands for an app.
bool stillInstalled(const AppInfo& app, const Leftovers::Exists& exists) {
    // The caller must have checked that `desktop` is set; it is dereferenced without a test.
    const DesktopFacts& facts = *app.bundle.desktop;
    const bool homeProgram = facts.source == AppSource::appImage || facts.source == AppSource::userLocal;
    if (facts.executable && !facts.executable->empty() && exists(*facts.executable)) return true;
    // A snap still counts by its folder when its executable is not recorded or not found.
    if (facts.source == AppSource::snap && !app.bundle.path.empty() && exists(app.bundle.path)) return true;
    if (homeProgram) return false;
    return !facts.entry.empty() && exists(facts.entry);
}

}  // namespace

std::map<std::string, Leftovers::Vanished> Leftovers::vanishedDesktopData(const std::vector<AppInfo>& before,
                                                                          const std::vector<AppInfo>& after,
                                                                          const Exists& exists) {
    std::set<std::string> present;
    for (const auto& app : after)
        if (app.bundle.bundleID) present.insert(asciiLower(*app.bundle.bundleID));
    // Names that an installed launcher app still uses are left out below: if a gone app and an
    // installed one both keep data in "~/.config/foo", "foo" is not reported.
    const std::set<std::string> kept = desktopDataNames(after);
    std::map<std::string, Vanished> gone;
    for (const auto& app : before) {
        // The first two tests guard what follows: `stillInstalled` reads `desktop` and the lookup
        // reads `bundleID`.
        if (!app.bundle.desktop || !app.bundle.bundleID || present.contains(asciiLower(*app.bundle.bundleID))) continue;
        if (stillInstalled(app, exists)) continue;
        for (const auto& location : app.data) {
            std::string name = asciiLower(lastComponent(location.path));
            if (name.empty() || name == "." || name == ".." || kept.contains(name)) continue;
            // An app with several data folders gets one record per name. When two gone apps share
            // a name, the one earlier in `before` keeps it, as `emplace` does not overwrite.
            gone.emplace(std::move(name), Vanished{app.bundle.name, homeProgram(app), homeIcons(app)});
        }
    }
    return gone;
}

// The first pass chooses the entry that names each program's group, the second files every entry
// and icon under it. The map holds pointers into `launchers`, which stay valid because the vector
// is not changed meanwhile.
std::map<std::string, GoneApps::LeftFile> Leftovers::leftFiles(const std::vector<platform::LeftLauncher>& launchers) {
    std::map<std::string, const platform::DesktopEntry*> first;  // program -> the entry naming its group
    for (const auto& launcher : launchers) {
        auto [at, added] = first.try_emplace(launcher.program, &launcher.entry);
        // Only a hidden entry gives way, and only to a visible one: of hidden A, visible B and
        // visible C, B is kept.
        if (!added && at->second->noDisplay && !launcher.entry.noDisplay) at->second = &launcher.entry;
    }
    std::map<std::string, GoneApps::LeftFile> out;
    for (const auto& launcher : launchers) {
        const platform::DesktopEntry& named = *first.at(launcher.program);
        const GoneApps::LeftFile file{launcher.program, named.id, named.name};
        // Here and for the icons below the first record of a path stays, so an icon shared by two
        // programs goes with the launcher listed first.
        out.emplace(launcher.entry.file, file);
        for (const auto& icon : launcher.icons) out.emplace(icon.path, file);
    }
    return out;
}

std::optional<std::string> Leftovers::homeProgram(const AppInfo& app) {
    const auto& facts = app.bundle.desktop;
    if (!facts || (facts->source != AppSource::appImage && facts->source != AppSource::userLocal)) return std::nullopt;
    if (!facts->executable || facts->executable->empty()) return std::nullopt;
    return facts->executable;
}

std::vector<std::string> Leftovers::homeIcons(const AppInfo& app) {
    std::vector<std::string> out;
    // A program is returned only when `desktop` is set, so this test also covers the dereference
    // below.
    if (!homeProgram(app)) return out;
    for (const auto& icon : app.bundle.desktop->icons) out.push_back(icon.path);
    return out;
}

// Adds to the launcher files it was given and returns them. A record without a home program is
// passed over, as is one whose identifier is installed again.
std::map<std::string, GoneApps::LeftFile> Leftovers::leftFiles(std::map<std::string, GoneApps::LeftFile> launchers,
                                                               const std::map<std::string, TrashedApp>& trashed,
                                                               const std::set<std::string>& installed,
                                                               const std::set<std::string>& shown) {
    for (const auto& [id, app] : trashed) {
        if (!app.program || installed.contains(id)) continue;
        for (const auto& icon : app.icons) {
            std::string_view name = lastComponent(icon);
            // Cuts only the last extension, so "foo.bar.png" gives "foo.bar"; `dot > 0` keeps a
            // name such as ".foo" from becoming empty.
            if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
            // An "Icon=" value may be a full path or a bare name, so both forms are looked up
            // before the icon counts as left.
            if (shown.contains(icon) || shown.contains(std::string(name))) continue;
            // A path already filed from a launcher entry keeps that record and its group.
            launchers.try_emplace(icon, GoneApps::LeftFile{*app.program, id, app.name});
        }
    }
    return launchers;
}

std::set<std::string> Leftovers::namesOf(const AppInfo& app) {
    std::set<std::string> names;
    if (app.bundle.bundleID) names.insert(asciiLower(*app.bundle.bundleID));
    // Data folder names are taken only for launcher apps; any other app is known by its id alone.
    if (app.bundle.desktop)
        for (const auto& location : app.data) {
            std::string name = asciiLower(lastComponent(location.path));
            if (!name.empty() && name != "." && name != "..") names.insert(std::move(name));
        }
    return names;
}

// Unlike `namesOf`, this does not filter out "", "." or ".."; `vanishedDesktopData` rejects those
// names itself.
std::set<std::string> Leftovers::desktopDataNames(const std::vector<AppInfo>& apps) {
    std::set<std::string> names;
    for (const auto& app : apps)
        if (app.bundle.desktop)
            for (const auto& location : app.data) names.insert(asciiLower(lastComponent(location.path)));
    return names;
}

}  // namespace quillmoor
