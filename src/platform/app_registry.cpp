// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_registry.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/flatpak.h"
#include "platform/folder_listing.h"
#include "platform/property_list.h"
#include "platform/support_folder.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Answers which copies of an app are installed, what it is called and whether it runs, from
// folders, property lists and /proc. copies(), displayName() and isRunning() each take a snapshot
// from index(), which lists bundles and Flatpak apps and reuses that list while the stamps of the
// root folders stay the same. Ids are stored and looked up in lower case. The running state is not
// cached: isRunning() reads instance folders and process links afresh. Snapshots are immutable and
// shared, so a rebuild in one thread does not disturb a reader in another.
constexpr std::size_t infoPlistCap = 1 << 20;
constexpr std::size_t keyFileCap = 256 * 1024;  // instance info files

// Identity and change time of a folder; a missing folder has its own signature.
struct FolderStamp {
    // Stays false, with zeros in the other fields, when stat fails, so a missing folder equals
    // itself and differs once it appears.
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    long long sec = 0;
    long nsec = 0;
    bool operator==(const FolderStamp&) const = default;
};

FolderStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// True when some process holds a lock on the file (what a live Flatpak instance keeps on ".ref").
bool isLockHeld(const std::string& path) {
    // O_NONBLOCK keeps open() from hanging on a FIFO, and O_NOFOLLOW refuses a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock probe {};
    // A write lock conflicts with shared and exclusive locks alike, so the probe finds either
    // kind. Length 0 reaches to the end of the file, and the pid must be 0 for this command.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    probe.l_pid = 0;
    // An open-file-description probe also sees record locks held by this very process.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace

struct LinuxAppRegistry::Index {
    struct Entry {
        std::string idLower;
        std::string path;
        std::string displayName;
        bool flatpak = false;
        std::string resolved;  // a bundle's path with links resolved, as process executables name it
    };
    std::vector<Entry> entries;
};

struct LinuxAppRegistry::Cache {
    // Guards stamps and index, which must be replaced together.
    std::mutex mutex;
    std::vector<FolderStamp> stamps;
    std::shared_ptr<const Index> index;
};

LinuxAppRegistry::Places LinuxAppRegistry::Places::system() {
    Places places;
    places.appRoots = {"/Applications", joinPath(homeFolder(), "Applications")};
    places.flatpakRoots = flatpakAppRoots();
    places.procRoot = "/proc";
    // A relative path is ignored; runtimeDir then stays empty and isRunning() skips the Flatpak
    // instances.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') places.runtimeDir = runtime;
    return places;
}

LinuxAppRegistry::LinuxAppRegistry(Places places) : places_(std::move(places)), cache_(std::make_unique<Cache>()) {}

LinuxAppRegistry::~LinuxAppRegistry() = default;

std::shared_ptr<const LinuxAppRegistry::Index> LinuxAppRegistry::index() const {
    // Taken before the folders are read: if one changes during the build, the next call sees a
    // different stamp and builds again. A stamp taken afterwards would hide that change.
    std::vector<FolderStamp> stamps;
    for (const auto& root : places_.appRoots) stamps.push_back(stampOf(root));
    for (const auto& root : places_.flatpakRoots) stamps.push_back(stampOf(root));
    {
        std::lock_guard lock(cache_->mutex);
        if (cache_->index && cache_->stamps == stamps) return cache_->index;
    }

    // Built without the lock: two threads may both rebuild, and the later one wins.
    auto index = std::make_shared<Index>();
    for (const auto& root : places_.appRoots) {
        for (const auto& name : sortedEntryNames(root)) {
            if (!std::string_view(name).ends_with(".app")) continue;
            const std::string bundle = joinPath(root, name);
            if (!isRealFolder(bundle)) continue;
            const auto info = readPropertyListFile(joinPath(bundle, "Contents/Info.plist"), infoPlistCap);
            if (!info) continue;
            const auto id = info->string("CFBundleIdentifier");
            if (!id || id->empty()) continue;
            std::string resolved;
            // Process links name real paths: with /Applications linked to /opt/apps, the
            // executable shows up below /opt/apps. realpath allocates the buffer, so it is freed
            // here; on failure `resolved` stays empty.
            if (char* real = ::realpath(bundle.c_str(), nullptr)) {
                resolved = real;
                std::free(real);
            }
            index->entries.push_back({asciiLower(*id), bundle, name, false, std::move(resolved)});
        }
    }
    // Flatpak entries follow the bundles, and displayName() takes the first match, so a bundle's
    // name wins over a Flatpak app's.
    for (const auto& root : places_.flatpakRoots) {
        for (auto& app : flatpakApps(root)) {
            index->entries.push_back({asciiLower(app.id), std::move(app.folder), std::move(app.name), true, {}});
        }
    }

    std::lock_guard lock(cache_->mutex);
    cache_->stamps = std::move(stamps);
    cache_->index = index;
    return index;
}

std::vector<std::string> LinuxAppRegistry::copies(const std::string& bundleID) const {
    const std::string id = asciiLower(bundleID);
    std::vector<std::string> paths;
    const auto apps = index();  // held: another thread may replace the cached list meanwhile
    for (const auto& entry : apps->entries) {
        if (entry.idLower == id) paths.push_back(entry.path);
    }
    return paths;
}

std::optional<std::string> LinuxAppRegistry::displayName(const std::string& bundleID) const {
    const std::string id = asciiLower(bundleID);
    const auto apps = index();
    for (const auto& entry : apps->entries) {
        if (entry.idLower == id) return entry.displayName;
    }
    return std::nullopt;
}

bool LinuxAppRegistry::isRunning(const std::string& bundleID) const {
    const std::string id = asciiLower(bundleID);
    std::vector<std::string> bundles;
    bool flatpak = false;
    const auto apps = index();
    for (const auto& entry : apps->entries) {
        if (entry.idLower != id) continue;
        if (entry.flatpak) {
            flatpak = true;
        } else {
            bundles.push_back(entry.path);
            if (!entry.resolved.empty() && entry.resolved != entry.path) bundles.push_back(entry.resolved);
        }
    }

    if (flatpak && !places_.runtimeDir.empty()) {
        const std::string instances = joinPath(places_.runtimeDir, ".flatpak");
        for (const auto& instance : sortedEntryNames(instances)) {
            const std::string folder = joinPath(instances, instance);
            const auto info = readSmallFile(joinPath(folder, "info"), keyFileCap);
            if (!info) continue;
            const auto app = keyFileValue(*info, "Application", "name");
            // An instance folder left behind without a lock does not count as running. The id is
            // compared first, so the lock is probed for matching instances only.
            if (app && asciiLower(*app) == id && isLockHeld(joinPath(folder, ".ref"))) return true;
        }
    }

    if (!bundles.empty()) {
        for (const auto& pid : sortedEntryNames(places_.procRoot)) {
            // Process folders have numeric names. all_of is true for an empty name, hence the
            // extra test.
            if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            char target[PATH_MAX];
            // readlink adds no terminating null, so n gives the length. It fails for processes
            // that have ended or may not be inspected, and these are skipped.
            const ssize_t n = ::readlink(joinPath(places_.procRoot, pid + "/exe").c_str(), target, sizeof target);
            if (n <= 0) continue;
            const std::string_view exe(target, static_cast<std::size_t>(n));
            for (const auto& bundle : bundles) {
                // The slash test keeps "/Applications/Notes.app" from matching
                // "/Applications/Notes.app2/run", and the size test keeps the index in range.
                if (exe.size() > bundle.size() && exe.starts_with(bundle) && exe[bundle.size()] == '/') {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace quillmoor::platform
