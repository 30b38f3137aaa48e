// SPDX-License-Identifier: GPL-3.0-or-later
// The safety gate's checks of user picks (explore, large files, duplicates, uninstall).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/clean/safety_gate.h"
#include "core/findings/pick.h"
#include "platform/file_ops.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// True when the open folder holds a ".photoslibrary" entry anywhere below it; `unreadable` is set
// when some folder could not be listed. Packages (".app", ".bundle") are not looked into, links
// are never followed.
bool holdsPhotoLibrary(int dir, bool& unreadable) {
    const int listFd = ::dup(dir);
    DIR* stream = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!stream) {
        if (listFd >= 0) ::close(listFd);
        unreadable = true;
        return false;
    }
    std::vector<std::string> folders;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (isDotName(name)) continue;
        const std::string lower = asciiLower(name);
        if (lower.ends_with(".photoslibrary")) {
            ::closedir(stream);
            return true;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
        }
        if (type == DT_DIR && !lower.ends_with(".app") && !lower.ends_with(".bundle")) folders.push_back(name);
    }
    if (errno != 0) unreadable = true;
    ::closedir(stream);
    for (const auto& name : folders) {
        const platform::Fd child(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid()) {
            unreadable = true;
            return false;
        }
        if (holdsPhotoLibrary(child.get(), unreadable)) return true;
        if (unreadable) return false;
    }
    return false;
}

}  // namespace

bool SafetyGate::isPartOfMacOS(const std::string& bundleID, const std::string& bundlePath) {
    const std::string id = asciiLower(bundleID);
    const std::string name = asciiLower(lastComponent(bundlePath));
    if (!id.starts_with("com.apple.")) return false;
    if (id.starts_with("com.apple.installassistant.")) return !name.starts_with("install macos");
    return true;
}

std::optional<GateError> SafetyGate::denyNestedPhotoLibraries(const std::string& path) {
    const platform::Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) return GateError::denied("unreadable");
    bool unreadable = false;
    if (holdsPhotoLibrary(dir.get(), unreadable)) return GateError::denied(".photoslibrary");
    if (unreadable) return GateError::denied("unreadable");
    return std::nullopt;
}

std::optional<GateError> SafetyGate::userPickRefusal(const std::string& path) const {
    if (auto e = denySystemAndRealHome(path)) return e;
    const auto rc = components(path, realHome_);
    if (!rc) return GateError::outsideHome();
    const auto hc = components(path, home_);
    if (!hc) return GateError::outsideHome();
    for (const auto* c : {&*rc, &*hc}) {
        if (*c == std::vector<std::string>{"library"}) return GateError::denied("library");
        if (auto e = denyProtected(*c, nullptr)) return e;
        const auto& first = c->front();
        const auto& top = pickDeniedTopLevel();
        if (std::find(top.begin(), top.end(), first) != top.end()) return GateError::denied(first);
        const auto& folders = userFolders();
        if (c->size() == 1 && std::find(folders.begin(), folders.end(), first) != folders.end()) {
            return GateError::denied(first);
        }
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
        if (root == lower || root.starts_with(lower + "/")) return GateError::denied("appRoot");
    }
    return std::nullopt;
}

std::optional<GateError> SafetyGate::pickRefusal(const std::string& path) const {
    for (const auto& [written, real] : aliases_) {
        if (path == written || path.starts_with(written == "/" ? written : written + "/")) {
            return userPickRefusal(real + path.substr(written.size()));
        }
    }
    return userPickRefusal(path);
}

GateResult<GateTarget> SafetyGate::pickTarget(const FindingItem& item, PickKind kind) const {
    if (item.locked) return GateError::notActionable();
    auto resolved = resolve(item);
    if (!resolved) return resolved.error();
    const std::string path = resolved.value();
    const std::string lower = asciiLower(path);
    bool isApp = false;
    if (lower.ends_with(".app") &&
        std::find(appRoots_.begin(), appRoots_.end(), std::string(parentPath(lower))) != appRoots_.end()) {
        if (auto e = denySystemAndRealHome(path)) return *e;
        isApp = true;
    } else if (kind == PickKind::appBundle) {
        if (auto e = denySystemAndRealHome(path)) return *e;
        return GateError::notActionable();
    } else if (auto e = userPickRefusal(path)) {
        return *e;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return GateError::changedSinceScan();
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
        if (auto e = denyNestedPhotoLibraries(path)) return *e;
    }
    return GateTarget{path, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

GateResult<std::string> SafetyGate::pickPath(const FindingItem& item, PickKind kind) const {
    auto target = pickTarget(item, kind);
    if (!target) return target.error();
    return target.value().path;
}

std::optional<GateError> SafetyGate::checkPick(const FindingItem& item, PickKind kind) const {
    const auto target = pickTarget(item, kind);
    return target ? std::nullopt : std::optional(target.error());
}
}  // namespace quillmoor
