// SPDX-License-Identifier: GPL-3.0-or-later
// The safety gate's checks of user picks (explore, large files, duplicates, uninstall).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/clean/safety_gate.h"
#include "core/findings/pick.h"
#include "platform/file_ops.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Decides whether an item the user picked may be acted on, and hands back the path and identity it
// was checked under. pickTarget is the full check: it rejects a locked item, lets pickPlace
// resolve and place it, compares the item on disk with the finding, and then applies either the
// app rules or the photo library walk. pickPlaceRefusal stops after the place, while pickPath and
// checkPick run all of pickTarget and reduce its result. Ordinary items go through
// userPickRefusal, which pickRefusal also reaches for a bare path. Raising the shared
// walksStopped_ flag ends a running walk with a refusal.
enum class Walked { clear, found, unreadable, tooDeep, stopped };

// Whether the folder `name` of the open folder `parent` (status `st`) holds a ".photoslibrary"
// entry anywhere below it. Packages (".app", ".bundle") are not looked into, links are never
// followed, and the walk stays on the folder's own file system (another device or a mount point
// below is not entered: what is mounted there does not move with the folder). Iterative, through
// descriptors relative to each parent, so no depth exhausts the stack or the descriptors. When a
// folder cannot be opened or listed, `unread` gets its name (empty for `name` itself): what it
// holds is unknown, so the walk cannot clear the pick. The same when an entry of a listed folder
// cannot be looked at (`unread` names that folder). Past maxTreeDepth the walk gives up (`tooDeep`).
Walked holdsPhotoLibrary(int parent, const std::string& name, const struct stat& st, const std::atomic<bool>& stopped,
                         std::optional<std::string>& unread) {
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    platform::FolderChain chain(parent);
    std::vector<std::vector<std::string>> pending;  // per folder entered: its sub-folders still to look at
    // Enters one folder and queues its sub-folders. Walked::clear means only that the walk may go
    // on; every other result ends it.
    const auto enter = [&](const std::string& folder, const struct stat& folderSt) {
        if (chain.depth() >= platform::maxTreeDepth) return Walked::tooDeep;
        // Taken before the push below: pending is empty only while the picked folder itself is
        // being entered, and that one is reported by an empty name.
        const std::string shown = pending.empty() ? std::string() : folder;
        if (chain.enter(folder, folderSt.st_dev, folderSt.st_ino) != 0) {
            unread = shown;
            return Walked::unreadable;
        }
        // Pushed before the mount check and the listing, so a mount root returned as clear has an
        // empty list here and the main loop leaves it at once, keeping pending and chain in step.
        pending.emplace_back();
        if (platform::isMountRoot(chain.current())) return Walked::clear;
        std::vector<std::string> names;
        if (platform::listFolder(chain.current(), names) != 0) {
            unread = shown;
            return Walked::unreadable;
        }
        for (auto& entry : names) {
            const std::string lower = asciiLower(entry);
            // The name alone decides, in any letter case and before any status call, so a file or
            // a link called "Old.PhotosLibrary" counts as found too.
            if (lower.ends_with(".photoslibrary")) return Walked::found;
            if (lower.ends_with(".app") || lower.ends_with(".bundle")) continue;
            pending.back().push_back(std::move(entry));
        }
        return Walked::clear;
    };

    if (const Walked w = enter(name, st); w != Walked::clear) return w;
    // Depth first, last entry first: with a and b queued, pending is [[a, b]], then [[a],
    // [sub-folders of b]] once b is entered. When the inner list runs out, b is left and a
    // follows.
    while (!pending.empty()) {
        if (stopped.load(std::memory_order_relaxed)) return Walked::stopped;
        if (pending.back().empty()) {
            pending.pop_back();
            // Without getting back to the parent, the remaining names would be looked up in the
            // wrong folder. unread stays unset here, so the error names no folder.
            if (chain.leave() != 0) return Walked::unreadable;
            continue;
        }
        const std::string entry = std::move(pending.back().back());
        pending.back().pop_back();
        struct stat entrySt {};
        if (::fstatat(chain.current(), entry.c_str(), &entrySt, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the folder was listed, so it holds nothing that could matter.
            if (errno == ENOENT) continue;
            unread = pending.size() == 1 ? std::string() : chain.name();
            return Walked::unreadable;
        }
        // The status is that of a link itself, so a link to a folder fails the directory test and
        // is skipped.
        if (!S_ISDIR(entrySt.st_mode) || static_cast<std::uint64_t>(entrySt.st_dev) != device) continue;
        if (const Walked w = enter(entry, entrySt); w != Walked::clear) return w;
    }
    return Walked::clear;
}

}  // namespace

// Apple's identifier prefix decides, except for macOS installers: "com.apple.InstallAssistant.X"
// in "Install macOS X.app" gives false, but the same identifier under another file name gives
// true. Both values are lowercased first.
bool SafetyGate::isPartOfMacOS(const std::string& bundleID, const std::string& bundlePath) {
    const std::string id = asciiLower(bundleID);
    const std::string name = asciiLower(lastComponent(bundlePath));
    if (!id.starts_with("com.apple.")) return false;
    if (id.starts_with("com.apple.installassistant.")) return !name.starts_with("install macos");
    return true;
}

// The folder is looked up by name in its opened parent, and the walk starts from that same
// descriptor. Anything short of a completed walk is a refusal, never a pass.
std::optional<GateError> SafetyGate::denyNestedPhotoLibraries(const std::string& path) const {
    if (walksStopped_->load()) return GateError::denied("quitting");
    platform::FileError error;
    const platform::Fd parent = platform::openResolvedFolder(std::string(parentPath(path)), &error);
    if (!parent.valid()) return notReached(path, error.code);
    struct stat st {};
    if (::fstatat(parent.get(), std::string(lastComponent(path)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return notReached(path, errno);
    std::optional<std::string> unread;
    switch (holdsPhotoLibrary(parent.get(), std::string(lastComponent(path)), st, *walksStopped_, unread)) {
        case Walked::clear:
            return std::nullopt;
        case Walked::found:
            return GateError::denied(".photoslibrary");
        case Walked::unreadable:
            return GateError::unreadable(std::move(unread));
        case Walked::tooDeep:
            return GateError::denied(GateError::tooDeep);
        case Walked::stopped:
            return GateError::denied("quitting");
    }
    return GateError::denied("unreadable");
}

// The path must lie inside the home folder both as realHome_ and as home_ give it, and the rules
// below run on each of the two component lists.
std::optional<GateError> SafetyGate::userPickRefusal(const std::string& path) const {
    if (auto e = denySystemAndRealHome(path)) return e;
    const auto rc = components(path, realHome_);
    if (!rc) return GateError::outsideHome();
    const auto hc = components(path, home_);
    if (!hc) return GateError::outsideHome();
    for (const auto* c : {&*rc, &*hc}) {
        // Matches only the Library folder itself; what lies inside it goes on to the rules that
        // follow.
        if (*c == std::vector<std::string>{"library"}) return GateError::denied("library");
        if (auto e = denyProtected(*c, nullptr)) return e;
        const auto& first = c->front();
        const auto& top = pickDeniedTopLevel();
        if (std::find(top.begin(), top.end(), first) != top.end()) return GateError::denied(first);
        if (auto e = denyUserFolder(*c)) return e;
        // Compares over the shorter length, so it holds for the same folder, a parent or a child.
        // With d = {a, b, c}, the pick {a} matches (n = 1) and {a, b, c, e} matches (n = 3), but
        // {a, x} does not (n = 2).
        const auto related = [&](const std::vector<std::string>& d) {
            const auto n = std::min(d.size(), c->size());
            return std::equal(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n), c->begin());
        };
        for (const auto& d : ownData_) {
            if (related(d)) return GateError::denied("quillmoor");
        }
        for (const auto& d : trashData_) {
            if (related(d)) return GateError::denied(".trash");
        }
    }
    const std::string lower = asciiLower(path);
    for (const auto& root : appRoots_) {
        // Refuses an app root and the folders above it, since they would take the root along.
        // Items inside a root are not refused here.
        if (root == lower || root.starts_with(lower + "/")) return GateError::denied("appRoot");
    }
    return std::nullopt;
}

std::optional<GateError> SafetyGate::pickRefusal(const std::string& path) const {
    // The first matching alias is used: with "/var" written for "/private/var", "/var/tmp" becomes
    // "/private/var/tmp". The added slash keeps "/variable" from matching.
    for (const auto& [written, real] : aliases_) {
        if (path == written || path.starts_with(written == "/" ? written : written + "/")) {
            return userPickRefusal(real + path.substr(written.size()));
        }
    }
    return userPickRefusal(path);
}

GateResult<SafetyGate::Placed> SafetyGate::pickPlace(const FindingItem& item, PickKind kind) const {
    auto resolved = resolve(item);
    if (!resolved) return resolved.error();
    const std::string& path = resolved.value();
    const std::string lower = asciiLower(path);
    // Only a bundle directly inside an app root counts as an app, whatever the kind. It skips
    // userPickRefusal, whose home folder rule would refuse a root outside home.
    if (lower.ends_with(".app") &&
        std::find(appRoots_.begin(), appRoots_.end(), std::string(parentPath(lower))) != appRoots_.end()) {
        if (auto e = denySystemAndRealHome(path)) return *e;
        return Placed{path, true};
    }
    // An app bundle pick anywhere else is never treated as an ordinary folder; the system check
    // runs first so that its more specific reason is the one reported.
    if (kind == PickKind::appBundle) {
        if (auto e = denySystemAndRealHome(path)) return *e;
        return GateError::notActionable();
    }
    if (auto e = userPickRefusal(path)) return *e;
    return Placed{path, false};
}

std::optional<GateError> SafetyGate::pickPlaceRefusal(const FindingItem& item, PickKind kind) const {
    if (item.locked) return GateError::notActionable();
    const auto placed = pickPlace(item, kind);
    return placed ? std::nullopt : std::optional(placed.error());
}

GateResult<GateTarget> SafetyGate::pickTarget(const FindingItem& item, PickKind kind) const {
    if (item.locked) return GateError::notActionable();
    auto placed = pickPlace(item, kind);
    if (!placed) return placed.error();
    const std::string path = placed.value().path;
    const bool isApp = placed.value().isApp;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return notReached(path, errno);
    // Uses the same status that supplies the device and inode returned at the end, so the identity
    // handed out is the one compared with the finding.
    if (auto e = requireUnchanged(st, item)) return *e;
    if (S_ISLNK(st.st_mode)) return GateError::denied("symlink");
    if (isApp) {
        if (!S_ISDIR(st.st_mode)) return GateError::notActionable();
        const auto bundleID = bundleIdentifier(path);
        if (!bundleID) return GateError::notActionable();
        if (isPartOfMacOS(*bundleID, path)) return GateError::denied("com.apple.");
        if (isReadOnly_(path)) return GateError::denied("readOnly");
        if (isAppRunning_(*bundleID)) return GateError::ownerRunning(*bundleID);
    } else if (S_ISDIR(st.st_mode)) {
        // Only folders need the walk. It comes last, after the cheaper checks have had their
        // chance to refuse.
        if (auto e = denyNestedPhotoLibraries(path)) return *e;
    }
    return GateTarget{path, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

GateResult<std::string> SafetyGate::pickPath(const FindingItem& item, PickKind kind) const {
    auto target = pickTarget(item, kind);
    if (!target) return target.error();
    return target.value().path;
}

// Costs as much as pickTarget, folder walk included; only the refusal is kept.
std::optional<GateError> SafetyGate::checkPick(const FindingItem& item, PickKind kind) const {
    const auto target = pickTarget(item, kind);
    return target ? std::nullopt : std::optional(target.error());
}
}  // namespace quillmoor
