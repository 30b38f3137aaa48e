// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/apps_model.h"

#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <set>
#include <unordered_map>

#include "core/scan/size_tree_loader.h"
#include "core/scan/walker.h"
#include "core/storage/app_bundle_scanner.h"
#include "core/storage/size_node_lookup.h"
#include "platform/desktop_apps.h"
#include "platform/flatpak.h"
#include "platform/folder_listing.h"
#include "platform/last_used.h"
#include "platform/tree_size.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Finds the folders in the user's home that belong to each installed app and measures them.
// AppsModel::inventory does this in two stages off the main thread. The first lists the data
// folders once into LibraryIndex and XdgIndex, matches every app's names against them and takes
// the sizes that are cheap to get. Then markSharedClaims compares the claims of all apps, and the
// second stage walks what is still unmeasured, along with the caches, and writes the results back
// by index. The remaining functions tell copies of one AppImage apart by name and pick out apps
// not opened for a while.
enum class Match { id, idOrName, groupContainer, plist, savedState };

// One row of the table below: a kind, its folder under Library and the rule by which an entry
// there counts as an app's.
struct KindFolder {
    DataLocationKind kind;
    const char* folder;
    Match match;
};

// The row number is also the index into LibraryIndex::folders_, and rows are visited in this
// order, so it decides the order of an app's locations. Application Support and Logs also accept
// an app's display names; the other folders go by the identifier alone.
constexpr std::array<KindFolder, 9> kindFolders{{
    {DataLocationKind::applicationSupport, "Application Support", Match::idOrName},
    {DataLocationKind::caches, "Caches", Match::id},
    {DataLocationKind::containers, "Containers", Match::id},
    {DataLocationKind::groupContainers, "Group Containers", Match::groupContainer},
    {DataLocationKind::preferences, "Preferences", Match::plist},
    {DataLocationKind::savedState, "Saved Application State", Match::savedState},
    {DataLocationKind::logs, "Logs", Match::idOrName},
    {DataLocationKind::httpStorages, "HTTPStorages", Match::id},
    {DataLocationKind::webKit, "WebKit", Match::id},
}};

// Names compared ignoring case: Unicode case folding for UTF-8 text, ASCII otherwise.
std::string fold(std::string_view text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Text that is not valid UTF-8 keeps its bytes apart from ASCII letters. Going through QString
    // would turn bad bytes into replacement characters, and two different file names could then
    // fold to the same key.
    if (ascii || !isValidUtf8(text)) return asciiLower(text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
}

// Exactly ten characters, upper-case letters or digits: "AB12CD34EF" passes, "ab12cd34ef" does
// not.
bool isTeamPrefix(std::string_view prefix) {
    return prefix.size() == 10 && std::all_of(prefix.begin(), prefix.end(),
                                              [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The part of a group-container name after a team or "group" prefix, or nothing.
std::optional<std::string_view> groupSuffix(std::string_view name) {
    // The split is at the first dot, so "group.org.pad.notes" gives "org.pad.notes", while
    // "org.pad.notes" gives nothing because "org" is neither kind of prefix. The result is a view
    // into the argument and must not outlive it.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = name.substr(0, dot);
    if (!isTeamPrefix(prefix) && asciiLower(prefix) != "group") return std::nullopt;
    return name.substr(dot + 1);
}

// Such text becomes a single step of a path. A slash or ".." would lead the joined path out of the
// folder it is meant for, and an empty text would name the folder itself.
bool isNamingText(std::string_view text) {
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos;
}

// lstat describes a link itself instead of its target, which the callers rely on to recognise
// links. On false, st holds nothing to go by.
bool lstatOf(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0;
}

// The kind folders of one Library, each listed once and indexed by folded entry name, so that an
// inventory of many apps lists every folder once instead of once per app.
class LibraryIndex {
public:
    // A missing or linked folder stays marked as not present and is passed over by locations. If
    // Library itself is not a real folder, all nine stay that way and no app gets a location from
    // here.
    explicit LibraryIndex(const std::string& home) : library_(joinPath(home, "Library")) {
        if (!platform::isRealFolder(library_)) return;
        for (std::size_t k = 0; k < kindFolders.size(); ++k) {
            Folder& folder = folders_[k];
            folder.path = joinPath(library_, kindFolders[k].folder);
            if (!platform::isRealFolder(folder.path)) continue;
            folder.present = true;
            for (auto& name : platform::entryNames(folder.path)) {
                if (kindFolders[k].match == Match::groupContainer) {
                    // The index by suffix must be filled first, since the line after this block
                    // moves the name away. Group containers are thus found under their full name
                    // as well as without the prefix.
                    if (const auto suffix = groupSuffix(name)) folder.bySuffix[fold(*suffix)].push_back(name);
                }
                folder.byName[fold(name)].push_back(std::move(name));
            }
        }
    }

    std::vector<DataLocation> locations(const std::string& bundleID, const std::vector<std::string>& names,
                                        const AppsModel::SizeOf& sizeOf) const {
        std::vector<DataLocation> out;
        // An unusable identifier ends the search even when the display names would match
        // something.
        if (!isNamingText(bundleID)) return out;
        const std::string id = fold(bundleID);
        std::vector<std::string> usable;
        for (const auto& name : names) {
            // A generic name such as "Electron" would claim a folder that unrelated apps write to.
            // The identifier is not put through this test.
            if (isNamingText(name) && !AppsModel::isGenericName(name)) usable.push_back(fold(name));
        }
        for (std::size_t k = 0; k < kindFolders.size(); ++k) {
            const Folder& folder = folders_[k];
            if (!folder.present) continue;
            std::set<std::string> accepted;  // entry names; sorted by byte value
            // Adds every entry stored under a folded key. One key can hold several entries, such
            // as "Pad" and "pad" on a case-sensitive file system, and the set keeps an entry from
            // appearing twice when the identifier and a display name both lead to it.
            const auto take = [&](const std::unordered_map<std::string, std::vector<std::string>>& map,
                                  const std::string& key) {
                if (const auto it = map.find(key); it != map.end())
                    accepted.insert(it->second.begin(), it->second.end());
            };
            switch (kindFolders[k].match) {
                case Match::id:
                    take(folder.byName, id);
                    break;
                case Match::idOrName:
                    take(folder.byName, id);
                    for (const auto& name : usable) take(folder.byName, name);
                    break;
                case Match::plist:
                    // The suffix is appended to the folded identifier and has to be lower-case
                    // too, because the index keys are folded. The same holds for the saved-state
                    // suffix below.
                    take(folder.byName, id + ".plist");
                    break;
                case Match::savedState:
                    take(folder.byName, id + ".savedstate");
                    break;
                case Match::groupContainer:
                    take(folder.byName, id);
                    // An identifier without a dot is too weak for a match by suffix: an app called
                    // "notes" would claim "group.notes". isGroupContainerOf applies the same rule,
                    // and the two must stay in step.
                    if (id.find('.') != std::string::npos) take(folder.bySuffix, id);
                    break;
            }
            for (const auto& name : accepted) {
                const std::string path = joinPath(folder.path, name);
                struct stat st {};
                // A link is left out because its data lies somewhere else. An entry that lstat
                // cannot read is kept, and sizeOf decides what to say about its size.
                if (lstatOf(path, st) && S_ISLNK(st.st_mode)) continue;
                out.push_back({kindFolders[k].kind, path, sizeOf(path)});
            }
        }
        return out;
    }

private:
    struct Folder {
        bool present = false;
        std::string path;
        // Folded name to the names as they are on disk; paths are built from the latter.
        std::unordered_map<std::string, std::vector<std::string>> byName;
        std::unordered_map<std::string, std::vector<std::string>> bySuffix;  // group containers
    };
    std::string library_;
    std::array<Folder, kindFolders.size()> folders_;
};

// What clearing the caches leaves of a cache folder it empties: the folder's own entry. A file is
// taken whole.
std::int64_t keptByClear(const struct stat& st) {
    // st_blocks counts units of 512 bytes whatever the file system's own block size, so a folder
    // with 8 blocks keeps 4,096 bytes.
    return S_ISDIR(st.st_mode) ? std::int64_t(st.st_blocks) * 512 : 0;
}

// Where the desktop's apps keep their data, as the kinds the records name it: "~/.local/share"
// holds app data (applicationSupport), "~/.cache" caches, "~/.config" settings (preferences) and
// "~/.local/state" saved state. Listed in the kinds' order.
struct XdgFolder {
    DataLocationKind kind;
    const char* folder;
};
// As with kindFolders, the row number is the index into XdgIndex::folders_ and the order is that
// of the results.
constexpr std::array<XdgFolder, 4> xdgFolders{{
    {DataLocationKind::applicationSupport, ".local/share"},
    {DataLocationKind::caches, ".cache"},
    {DataLocationKind::preferences, ".config"},
    {DataLocationKind::savedState, ".local/state"},
}};

// The data folders of the home folder, each listed once and indexed by folded entry name.
class XdgIndex {
public:
    explicit XdgIndex(const std::string& home) : home_(home) {
        for (std::size_t k = 0; k < xdgFolders.size(); ++k) {
            Folder& folder = folders_[k];
            folder.path = joinPath(home, xdgFolders[k].folder);
            // Every step is checked, so a linked ".local" cannot lead outside the home folder.
            const std::string parent(parentPath(folder.path));
            // For ".cache" and ".config" the parent is the home folder, which is not tested; for
            // the two below ".local" that step is tested as well. A folder that fails leaves an
            // empty index, so lookups in it find nothing.
            if ((parent != home && !platform::isRealFolder(parent)) || !platform::isRealFolder(folder.path)) continue;
            for (auto& name : platform::entryNames(folder.path)) folder.byName[fold(name)].push_back(std::move(name));
        }
    }

    // Entries named exactly (ignoring case) like one of `names`, never a shared name; then the
    // snap's own folder "~/snap/<snap>".
    std::vector<DataLocation> locations(const std::vector<std::string>& names, const std::string& snap,
                                        const AppsModel::SizeOf& sizeOf) const {
        std::vector<std::string> usable;
        for (const auto& name : names)
            if (isNamingText(name) && !AppsModel::isSharedDataName(name)) usable.push_back(fold(name));
        std::vector<DataLocation> out;
        for (std::size_t k = 0; k < xdgFolders.size(); ++k) {
            std::set<std::string> accepted;
            // The whole folded name has to be equal: "inkpot" finds "Inkpot" but not
            // "inkpot-nightly". The set removes doubles when several of the app's names lead to
            // one entry.
            for (const auto& name : usable)
                if (const auto it = folders_[k].byName.find(name); it != folders_[k].byName.end())
                    accepted.insert(it->second.begin(), it->second.end());
            for (const auto& name : accepted) {
                const std::string path = joinPath(folders_[k].path, name);
                struct stat st {};
                const bool seen = lstatOf(path, st);
                if (seen && S_ISLNK(st.st_mode)) continue;
                DataLocation location{xdgFolders[k].kind, path, sizeOf(path)};
                // folderBytes depends on the lstat above having worked. A plain file lying in
                // ".cache" gets 0, as a clear takes it whole.
                if (seen && location.kind == DataLocationKind::caches) location.folderBytes = keptByClear(st);
                out.push_back(std::move(location));
            }
        }
        // An empty snap name, which inventory passes for other sources, fails this test. Both
        // steps of the path must be real folders, for the same reason as in the constructor.
        if (isNamingText(snap)) {
            const std::string snaps = joinPath(home_, "snap");
            const std::string folder = joinPath(snaps, snap);
            if (platform::isRealFolder(snaps) && platform::isRealFolder(folder))
                out.push_back({DataLocationKind::applicationSupport, folder, sizeOf(folder)});
        }
        return out;
    }

private:
    struct Folder {
        std::string path;
        std::unordered_map<std::string, std::vector<std::string>> byName;
    };
    std::string home_;
    std::array<Folder, xdgFolders.size()> folders_;
};

// The names a launcher app's data may carry: its desktop id, the id's last dotted part, its
// program's name and its window class.
std::vector<std::string> desktopDataNames(const AppBundle& bundle) {
    // The bundle must carry desktop facts, which are read without a test below.
    // "org.example.Inkpot" yields itself and "Inkpot". Empty, generic and shared names may be in
    // the result, as XdgIndex::locations filters them out.
    std::vector<std::string> names;
    if (bundle.bundleID) {
        names.push_back(*bundle.bundleID);
        if (const auto dot = bundle.bundleID->rfind('.'); dot != std::string::npos)
            names.push_back(bundle.bundleID->substr(dot + 1));
    }
    for (const auto& name : bundle.desktop->names) names.push_back(name);
    return names;
}

// A Flatpak app keeps its data in "~/.var/app/<id>": "data" stands for Application Support,
// "cache" for Caches and "config" for Preferences.
std::vector<DataLocation> flatpakLocations(const std::string& appID, const std::string& home,
                                           const AppsModel::SizeOf& sizeOf) {
    std::vector<DataLocation> out;
    // The identifier is tested before it becomes part of a path.
    if (!platform::isFlatpakAppID(appID)) return out;
    // Every step is checked, so a linked ".var" or ".var/app" cannot lead outside the home folder.
    const std::string var = joinPath(home, ".var");
    const std::string apps = joinPath(var, "app");
    const std::string folder = joinPath(apps, appID);
    if (!platform::isRealFolder(var) || !platform::isRealFolder(apps) || !platform::isRealFolder(folder)) return out;
    constexpr std::array<std::pair<DataLocationKind, const char*>, 3> parts{
        {{DataLocationKind::applicationSupport, "data"},
         {DataLocationKind::caches, "cache"},
         {DataLocationKind::preferences, "config"}}};
    for (const auto& [kind, name] : parts) {
        const std::string path = joinPath(folder, name);
        struct stat st {};
        // These three names are assumed rather than read from a listing, so a failed lstat usually
        // means the app has no such folder, and the part is skipped. The index classes keep an
        // entry in that case because they have seen its name.
        if (!lstatOf(path, st) || S_ISLNK(st.st_mode)) continue;
        DataLocation location{kind, path, sizeOf(path)};
        if (kind == DataLocationKind::caches) location.folderBytes = keptByClear(st);
        out.push_back(std::move(location));
    }
    return out;
}

// The exception needs both the identifier and the file name to match, so an installer that was
// renamed counts as an Apple app. All comparisons ignore case.
bool isAppleApp(const std::string& bundleID, const std::string& bundlePath) {
    const std::string id = asciiLower(bundleID);
    if (!id.starts_with("com.apple.")) return false;
    // The system installer apps are downloads, not part of the system.
    return !(id.starts_with("com.apple.installassistant.") &&
             asciiLower(lastComponent(bundlePath)).starts_with("install macos"));
}

// The name an AppImage's data carries ("inkpot" of "Inkpot-2.2-x86_64.AppImage"), folded; empty
// for other apps.
std::string appImageKey(const AppInfo& app) {
    const auto& facts = app.bundle.desktop;
    if (!facts || facts->source != AppSource::appImage || !facts->executable) return {};
    return fold(platform::appImageName(lastComponent(*facts->executable)).name);
}

// A folder that several apps claim belongs to none of them alone: each of its records names the
// other apps. Copies of one app (one identifier) say so through `sharedID` instead, and copies of
// one AppImage (one name, listed or only lying beside it) through `usedByCopy`.
void markSharedClaims(std::vector<AppInfo>& apps) {
    // Every app is entered under each path it claims, so paths with two or more owners are the
    // shared ones. If apps named Inkpot and Sketch both claim "~/.cache/pad", Inkpot's record
    // names Sketch and Sketch's names Inkpot.
    std::map<std::string, std::vector<std::size_t>> claims;  // path -> apps claiming it
    std::vector<std::string> keys;                           // per app: its AppImage name
    for (std::size_t a = 0; a < apps.size(); ++a) {
        keys.push_back(appImageKey(apps[a]));
        for (const auto& location : apps[a].data) claims[location.path].push_back(a);
    }
    // Two apps without an identifier do not count as the same one.
    const auto sameID = [&](std::size_t a, std::size_t b) {
        const auto& x = apps[a].bundle.bundleID;
        const auto& y = apps[b].bundle.bundleID;
        return x && y && asciiLower(*x) == asciiLower(*y);
    };
    const auto copies = [&](std::size_t a, std::size_t b) { return !keys[a].empty() && keys[a] == keys[b]; };
    for (const auto& [path, owners] : claims) {
        if (owners.size() < 2) continue;
        for (const std::size_t a : owners) {
            for (auto& location : apps[a].data) {
                if (location.path != path) continue;
                for (const std::size_t b : owners) {
                    // Equal identifiers are tested before AppImage names, so two copies sharing an
                    // identifier are left to sharedID and not marked by this loop.
                    if (b == a || sameID(a, b)) continue;
                    if (copies(a, b)) {
                        location.usedByCopy = true;
                        continue;
                    }
                    const std::string& name = apps[b].bundle.name;
                    // Two other owners with the same display name are mentioned once.
                    if (std::find(location.alsoUsedBy.begin(), location.alsoUsedBy.end(), name) ==
                        location.alsoUsedBy.end())
                        location.alsoUsedBy.push_back(name);
                }
            }
        }
    }
    // A copy without an entry of its own is not listed, yet runs on the data the listed copy's
    // names stand for: its desktop id, program and window class as much as its file name.
    for (std::size_t a = 0; a < apps.size(); ++a) {
        // A key that is not empty implies desktop facts, which makes the access to them valid. The
        // key must be tested first.
        if (keys[a].empty() || apps[a].bundle.desktop->copies.empty()) continue;
        for (auto& location : apps[a].data) location.usedByCopy = true;
    }
}

// What the first stage hands to the second. The three lists run in parallel, one element per app,
// and the inner numbers are positions in that app's data. No app or location may be added, removed
// or reordered until the sizes have been written back.
struct Pass {
    std::vector<AppInfo> apps;
    std::vector<std::vector<std::size_t>> pending;  // per app: indices of locations left to measure
    // Per app: indices of caches whose size is known, walked only for what a clear can't take.
    std::vector<std::vector<std::size_t>> reach;
};

}  // namespace

bool AppsModel::isGenericName(std::string_view name) {
    static const std::array<std::string_view, 7> generic{"electron", "java",   "python", "chromium",
                                                         "node",     "helper", "updater"};
    // The whole name must match: "Helper" is generic, "Pad Helper" is not.
    const std::string lower = asciiLower(name);
    return std::find(generic.begin(), generic.end(), lower) != generic.end();
}

// Applied to launcher apps by XdgIndex::locations. Without it, an app started through a shell or
// "env" would claim a folder named after that program.
bool AppsModel::isSharedDataName(std::string_view name) {
    // Folders of the desktop and its services, which many apps write to and none owns.
    static const std::set<std::string> shared{"gtk-2.0",
                                              "gtk-3.0",
                                              "gtk-4.0",
                                              "dconf",
                                              "pulse",
                                              "systemd",
                                              "autostart",
                                              "fontconfig",
                                              "mimeapps.list",
                                              "user-dirs.dirs",
                                              "user-dirs.locale",
                                              "keyrings",
                                              "kwalletd",
                                              "ibus",
                                              "menus",
                                              "applications",
                                              "icons",
                                              "fonts",
                                              "trash",
                                              "recently-used.xbel",
                                              "mime",
                                              "themes",
                                              "sounds",
                                              "desktop-directories",
                                              "flatpak",
                                              "snap",
                                              "gvfs-metadata",
                                              "tracker",
                                              "tracker3",
                                              "session",
                                              "sessions",
                                              "xdg-desktop-portal",
                                              "gnome-session",
                                              "environment.d",
                                              "qt5ct",
                                              "qt6ct",
                                              "kdeglobals",
                                              "thumbnails",
                                              "sh",
                                              "bash",
                                              "env",
                                              "sudo",
                                              "pkexec",
                                              "xdg-open",
                                              "gio",
                                              "python3",
                                              "perl",
                                              "wine",
                                              "quillmoor"};
    // The name is lower-cased before the lookup, so entries of the list must be written in lower
    // case or they will not match.
    return isGenericName(name) || shared.contains(asciiLower(name));
}

// Accepts the identifier itself or the identifier after a team or "group" prefix: "group.org.pad"
// belongs to "org.pad", but "group.org.pad.extra" does not.
bool AppsModel::isGroupContainerOf(std::string_view name, std::string_view bundleID) {
    const std::string id = fold(bundleID);
    if (fold(name) == id) return true;
    if (id.find('.') == std::string::npos) return false;
    const auto suffix = groupSuffix(name);
    return suffix && fold(*suffix) == id;
}

std::vector<DataLocation> AppsModel::dataLocations(const std::string& bundleID, const std::vector<std::string>& names,
                                                   const std::string& home, const SizeOf& sizeOf, bool flatpak) {
    // For a Flatpak app the names are ignored, since its folder is found by identifier alone.
    if (flatpak) return flatpakLocations(bundleID, home, sizeOf);
    if (!isNamingText(bundleID)) return {};
    // Builds the index for one app, listing all the Library folders each time. For many apps,
    // inventory shares a single index.
    return LibraryIndex(home).locations(bundleID, names, sizeOf);
}

QCoro::Task<std::vector<AppInfo>> AppsModel::inventory(std::shared_ptr<ScanQueues> queues,
                                                       std::vector<AppBundle> bundles, std::string home,
                                                       std::shared_ptr<const SizeNode> sharedTree,
                                                       QualityOfService priority, LastOpened lastOpened,
                                                       std::stop_token stop) {
    // Counted over all bundles before any is processed, so that the first copy of an app learns
    // about the later ones as well.
    std::map<std::string, int> idCount;
    for (const auto& bundle : bundles) {
        if (bundle.bundleID) ++idCount[asciiLower(*bundle.bundleID)];
    }

    // Static, so the reference below stays valid across the waits. A real tree is kept alive by
    // sharedTree, which the coroutine holds as a parameter.
    static const SizeNode noTree;
    const SizeNode& tree = sharedTree ? *sharedTree : noTree;
    DispatchQueue& queue = queues->appsModel;
    // The work borrows the coroutine's parameters and locals by reference. They must stay
    // unchanged until it has been awaited.
    auto passWork = offMain(queue, [&bundles, &home, &tree, &lastOpened, &idCount] {
        Pass pass;
        const Walker::FileKeySet gated = Walker::promptGated(home);
        const LibraryIndex library(home);
        const XdgIndex xdg(home);
        // The final slash keeps a sibling from matching: with a tree at "/home/u", the path
        // "/home/u2/x" is not inside it. An empty root means there is no tree to ask.
        const std::string treeRoot = tree.path.empty() ? std::string() : tree.path + "/";
        for (const auto& bundle : bundles) {
            AppInfo app;
            app.bundle = bundle;
            std::vector<std::size_t> pending;
            std::vector<std::string> toMeasure;
            // Answers in order of cost: the scan tree, then the blocks of a single file, then
            // absent for a folder that would raise a prompt. Whatever remains is noted for the
            // second stage and given a provisional 0.
            const SizeOf sizeOf = [&](const std::string& path) -> std::optional<std::int64_t> {
                if (!treeRoot.empty() && path.starts_with(treeRoot)) {
                    // A path inside the tree's root that has no node falls through to the checks
                    // below.
                    if (const SizeNode* node = nodeAt(tree, std::string_view(path).substr(treeRoot.size())))
                        return node->bytes;
                }
                if (const auto bytes = fileBytes(path)) return bytes;
                struct stat st {};
                // Compared by device and inode, so a gated folder is recognised whichever path
                // leads to it. The folder is reported without a size and is not walked later.
                if (!gated.empty() && lstatOf(path, st) &&
                    gated.contains({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}))
                    return std::nullopt;
                toMeasure.push_back(path);
                return 0;
            };
            if (bundle.desktop) {
                const DesktopFacts& facts = *bundle.desktop;
                // The owner names a snap folder for snap apps alone; an empty text switches that
                // lookup off.
                const std::string snap = facts.source == AppSource::snap ? facts.owner : std::string();
                app.data = xdg.locations(desktopDataNames(bundle), snap, sizeOf);
                app.isApple = facts.system;
                app.sharedID = bundle.bundleID && idCount[asciiLower(*bundle.bundleID)] > 1;
                app.version = facts.version;
                // A shortcut's program is its runner, opened for everything else it runs too.
                if (lastOpened && facts.executable && facts.source != AppSource::shortcut)
                    app.lastOpened = lastOpened(*facts.executable);
            } else {
                const bool flatpak = platform::isFlatpakAppFolder(bundle.path);
                // A Flatpak app gets an empty property list, so it has no version here and
                // contributes no CFBundleName.
                const platform::PlistValue info =
                    flatpak ? platform::PlistValue{} : AppBundleScanner::info(bundle.path);
                // Without an identifier no data is claimed, and the app counts neither as Apple's
                // nor as a copy.
                if (bundle.bundleID) {
                    const std::string& id = *bundle.bundleID;
                    std::vector<std::string> names{bundle.name};
                    if (auto name = info.string("CFBundleName")) names.push_back(std::move(*name));
                    app.data = flatpak ? flatpakLocations(id, home, sizeOf)
                                       : (isNamingText(id) ? library.locations(id, names, sizeOf)
                                                           : std::vector<DataLocation>{});
                    app.isApple = !flatpak && isAppleApp(id, bundle.path);
                    app.sharedID = idCount[asciiLower(id)] > 1;
                }
                app.version = info.string("CFBundleShortVersionString");
                if (lastOpened) app.lastOpened = lastOpened(bundle.path);
            }
            std::vector<std::size_t> reach;
            for (std::size_t i = 0; i < app.data.size(); ++i) {
                // A location noted by sizeOf holds the provisional 0 and must be measured. The
                // test goes by path because a 0 could also be a real size.
                if (std::find(toMeasure.begin(), toMeasure.end(), app.data[i].path) != toMeasure.end()) {
                    // A location goes to one of the two lists at most. Caches with an absent size
                    // go to neither, so no walk enters a folder that would raise a prompt.
                    pending.push_back(i);
                } else if (app.data[i].kind == DataLocationKind::caches && app.data[i].bytes) {
                    // Walked even when the scan's tree knows its size: only a walk tells what a
                    // clear could not take.
                    reach.push_back(i);
                }
            }
            // The index lists must be complete by now, as this moves the app and its data away.
            pass.apps.push_back(std::move(app));
            pass.pending.push_back(std::move(pending));
            pass.reach.push_back(std::move(reach));
        }
        return pass;
    });
    Pass pass = co_await passWork;
    // Needs the claims of all apps, so it cannot run inside the loop over the bundles, and it must
    // come before the early return below. It looks at paths and names, so unfinished sizes do not
    // disturb it.
    markSharedClaims(pass.apps);

    // A set, so a folder that several apps claim is walked once and all of them receive the same
    // result.
    std::set<std::string> paths;
    for (std::size_t a = 0; a < pass.apps.size(); ++a) {
        for (const std::size_t i : pass.pending[a]) paths.insert(pass.apps[a].data[i].path);
        for (const std::size_t i : pass.reach[a]) paths.insert(pass.apps[a].data[i].path);
    }
    if (paths.empty()) co_return std::move(pass.apps);

    // Many small folders: one direct walk each is far cheaper than a parallel scan per folder.
    auto measureWork = offMain(queue, [&paths, &queue, priority, stop] {
        std::map<std::string, platform::TreeSize> sizes;
        std::atomic<bool> stopped{false};
        // Passes the stop request on to the flag that measuredTree is given. If the stop was
        // requested earlier, the callback runs at once and every path is skipped.
        const std::stop_callback onStop(stop, [&stopped] { stopped = true; });
        // The worker thread takes the caller's priority for the walks and gets the queue's own
        // back afterwards, so later work on it does not inherit this one.
        DispatchQueue::applyToCurrentThread(priority);
        for (const auto& path : paths) {
            const bool skip = stopped.load() || SizeTreeLoader::refuses(path);
            sizes[path] = skip ? platform::TreeSize{} : platform::measuredTree(path, &stopped);
            // A walk cut short has counted part of a folder, and that figure would pass for the
            // real size, so it is replaced by an empty result.
            if (stopped.load()) sizes[path] = {};
        }
        DispatchQueue::applyToCurrentThread(queue.qos());
        return sizes;
    });
    const std::map<std::string, platform::TreeSize> sizes = co_await measureWork;
    for (std::size_t a = 0; a < pass.apps.size(); ++a) {
        for (const std::size_t i : pass.pending[a]) {
            auto& location = pass.apps[a].data[i];
            if (const auto it = sizes.find(location.path); it != sizes.end()) {
                // Replaces the provisional 0 from the first stage. The other two values are set
                // for caches alone; other kinds keep 0 and no hold, as their fields require.
                location.bytes = it->second.bytes;
                if (location.kind == DataLocationKind::caches) {
                    location.unremovableBytes = it->second.unremovable;
                    location.hold = it->second.hold;
                }
            }
        }
        // These caches keep the size they already have, and the walk adds just what a clear could
        // not take.
        for (const std::size_t i : pass.reach[a]) {
            auto& location = pass.apps[a].data[i];
            if (const auto it = sizes.find(location.path); it != sizes.end()) {
                location.unremovableBytes = it->second.unremovable;
                location.hold = it->second.hold;
            }
        }
    }
    co_return std::move(pass.apps);
}

// Goes by the last access to the program file, so a folder must first be resolved to the
// executable in it. A path that cannot be read, or a folder whose executable is unknown, gives
// nothing, and isUnused then leaves the app out.
std::optional<Date> AppsModel::lastOpened(const std::string& path) {
    struct stat st {};
    if (!lstatOf(path, st)) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return platform::lastAccess(path);
    if (platform::isFlatpakAppFolder(path)) {
        const auto executable = platform::flatpakExecutable(path);
        return executable ? platform::lastAccess(*executable) : std::nullopt;
    }
    const auto executable = AppBundleScanner::info(path).string("CFBundleExecutable");
    // The name comes from the app's property list and must be a single path step, or the join
    // below could point outside "Contents/MacOS".
    if (!executable || !isNamingText(*executable)) return std::nullopt;
    return platform::lastAccess(joinPath(joinPath(path, "Contents/MacOS"), *executable));
}

namespace {

bool isAppImageApp(const AppInfo& app) {
    return app.bundle.desktop && app.bundle.desktop->source == AppSource::appImage;
}

// Another copy of an app: its program and version.
struct OtherCopy {
    std::string path;
    std::optional<std::string> version;
};

// The listed AppImages of `app`'s name but `app`.
std::vector<OtherCopy> listedCopies(const AppInfo& app, const std::vector<AppInfo>& inventory) {
    std::vector<OtherCopy> out;
    if (!isAppImageApp(app)) return out;
    // The path tells the app from its copies, and the display names must be equal to the letter.
    for (const auto& other : inventory)
        if (other.id() != app.id() && isAppImageApp(other) && other.bundle.name == app.bundle.name)
            out.push_back({other.bundle.path, other.version});
    return out;
}

// What tells `app` from `others`: its version, else its file, else its folder and file, else its
// whole path; nothing without others.
AppsModel::CopyName nameAmong(const AppInfo& app, const std::vector<OtherCopy>& others) {
    using CopyName = AppsModel::CopyName;
    using By = CopyName::By;
    // With no other copy the plain name is clear enough.
    if (others.empty()) return {app.bundle.name, By::nothing, {}};
    // Two absent versions compare as equal here, though an app without a version skips the next
    // line anyway.
    const bool sameVersion =
        std::any_of(others.begin(), others.end(), [&](const OtherCopy& other) { return other.version == app.version; });
    // For example "Inkpot 2.2", when no other copy has version 2.2.
    if (app.version && !sameVersion) return {app.bundle.name + ' ' + *app.version, By::version, *app.version};
    // Returns the last steps of a path by searching backwards for slashes. For "/a/b/Ink.AppImage"
    // one part stops at index 4 and gives "Ink.AppImage"; two parts stop at index 2 and give
    // "b/Ink.AppImage". A path with too few slashes comes back whole.
    const auto tail = [](const std::string& path, int parts) {
        std::string_view rest = path;
        std::size_t at = rest.size();
        for (int i = 0; i < parts && at != std::string_view::npos && at > 0; ++i) at = rest.rfind('/', at - 1);
        return at == std::string_view::npos ? path : path.substr(at + 1);
    };
    // The shortest ending that no other copy shares wins, so the second round is reached when
    // another copy has the same file name.
    for (const int parts : {1, 2}) {
        const std::string shown = tail(app.bundle.path, parts);
        const bool shared = std::any_of(others.begin(), others.end(),
                                        [&](const OtherCopy& other) { return tail(other.path, parts) == shown; });
        if (shared) continue;
        const std::string whole = app.bundle.name + " (" + shown + ')';
        if (parts == 1) return {whole, By::file, shown};
        // Its folder's name alone, unless another copy lies in a folder of that name too.
        const std::string folder = tail(std::string(parentPath(app.bundle.path)), 1);
        // Take "/x/apps/Ink.AppImage" beside "/y/old/Ink.AppImage" and "/z/apps/Ink2.AppImage".
        // The first shares its file name with one copy and its folder name with the other, so
        // neither is enough alone and "apps/Ink.AppImage" is returned as the file. Without the
        // third copy, the folder "apps" would do.
        const bool folderShared = std::any_of(others.begin(), others.end(), [&](const OtherCopy& other) {
            return tail(std::string(parentPath(other.path)), 1) == folder;
        });
        return folderShared ? CopyName{whole, By::file, shown} : CopyName{whole, By::folder, folder};
    }
    // Reached when even folder and file agree, as with "/x/apps/Ink.AppImage" and
    // "/y/apps/Ink.AppImage".
    return {app.bundle.name + " (" + app.bundle.path + ')', By::folder, std::string(parentPath(app.bundle.path))};
}

}  // namespace

// Compares with listed apps alone, so copies without an entry do not lengthen the name shown.
// copyName takes those into account too.
std::string AppsModel::listedName(const AppInfo& app, const std::vector<AppInfo>& inventory) {
    return nameAmong(app, listedCopies(app, inventory)).whole;
}

AppsModel::CopyName AppsModel::copyName(const AppInfo& app, const std::vector<AppInfo>& inventory) {
    // Starts from the listed copies, then adds the paths recorded in the app's own facts that are
    // not among them. Those have no record in the inventory, so their version is read from the
    // file name.
    std::vector<OtherCopy> others = listedCopies(app, inventory);
    if (isAppImageApp(app))
        for (const auto& path : app.bundle.desktop->copies)
            if (std::none_of(others.begin(), others.end(), [&](const OtherCopy& other) { return other.path == path; }))
                others.push_back({path, platform::appImageName(lastComponent(path)).version});
    return nameAmong(app, others);
}

// Returns copies of the matching apps in their original order.
std::vector<AppInfo> AppsModel::unused(const std::vector<AppInfo>& apps, Date now, int days) {
    std::vector<AppInfo> out;
    for (const auto& app : apps)
        if (isUnused(app, now, days)) out.push_back(app);
    return out;
}

// The limit is included: with 90 days, an app last opened exactly 7,776,000 seconds ago is unused.
// An unknown date does not count as unused, so such an app is not put forward on a guess.
bool AppsModel::isUnused(const AppInfo& app, Date now, int days) {
    return app.lastOpened && *app.lastOpened <= now.adding(static_cast<double>(days) * -86'400.0);
}

// Gives the space taken on disk, not the length: a ten-byte file held in 8 blocks counts 4,096. A
// link counts for itself. Folders and unreadable paths give nothing, which makes inventory go on
// to its next way of finding a size.
std::optional<std::int64_t> AppsModel::fileBytes(const std::string& path) {
    struct stat st {};
    if (!lstatOf(path, st) || S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

}  // namespace quillmoor
