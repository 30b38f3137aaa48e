#include "platform/app_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/property_list.h"
#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

constexpr std::size_t infoPlistCap = 1 << 20;
constexpr std::int64_t keyFileCap = 256 * 1024;

// Names of the entries of a folder (without "." and ".."), in byte order; empty when unreadable.
std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (isDotName(name)) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool isRealDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The value of `key` in `[group]` of a desktop-entry style key file.
std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key) {
    bool inGroup = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = line.substr(0, eq);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (name != key) continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

// Identity and change time of a folder; a missing folder has its own signature.
struct FolderStamp {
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock probe {};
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
    std::mutex mutex;
    std::vector<FolderStamp> stamps;
    std::shared_ptr<const Index> index;
};

LinuxAppRegistry::Places LinuxAppRegistry::Places::system() {
    Places places;
    places.appRoots = {"/Applications", joinPath(homeFolder(), "Applications")};
    places.flatpakRoots = {joinPath(dataHome(), "flatpak/app"), "/var/lib/flatpak/app"};
    places.procRoot = "/proc";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') places.runtimeDir = runtime;
    return places;
}

LinuxAppRegistry::LinuxAppRegistry(Places places) : places_(std::move(places)), cache_(std::make_unique<Cache>()) {}

LinuxAppRegistry::~LinuxAppRegistry() = default;

std::shared_ptr<const LinuxAppRegistry::Index> LinuxAppRegistry::index() const {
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
        for (const auto& name : listFolder(root)) {
            if (!std::string_view(name).ends_with(".app")) continue;
            const std::string bundle = joinPath(root, name);
            if (!isRealDirectory(bundle)) continue;
            const auto info = readPropertyListFile(joinPath(bundle, "Contents/Info.plist"), infoPlistCap);
            if (!info) continue;
            const auto id = info->string("CFBundleIdentifier");
            if (!id || id->empty()) continue;
            std::string resolved;
            if (char* real = ::realpath(bundle.c_str(), nullptr)) {
                resolved = real;
                std::free(real);
            }
            index->entries.push_back({asciiLower(*id), bundle, name, false, std::move(resolved)});
        }
    }
    for (const auto& root : places_.flatpakRoots) {
        for (const auto& id : listFolder(root)) {
            const std::string folder = joinPath(root, id);
            if (!isRealDirectory(folder) || !exists(joinPath(folder, "current"))) continue;
            std::string name = id;
            const std::string desktop = joinPath(folder, "current/active/export/share/applications/" + id + ".desktop");
            if (const auto text = readSmallFile(desktop, keyFileCap)) {
                if (auto value = keyFileValue(*text, "Desktop Entry", "Name"); value && !value->empty()) name = *value;
            }
            index->entries.push_back({asciiLower(id), folder, std::move(name), true, {}});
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
        for (const auto& instance : listFolder(instances)) {
            const std::string folder = joinPath(instances, instance);
            const auto info = readSmallFile(joinPath(folder, "info"), keyFileCap);
            if (!info) continue;
            const auto app = keyFileValue(*info, "Application", "name");
            if (app && asciiLower(*app) == id && isLockHeld(joinPath(folder, ".ref"))) return true;
        }
    }

    if (!bundles.empty()) {
        for (const auto& pid : listFolder(places_.procRoot)) {
            if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            char target[PATH_MAX];
            const ssize_t n = ::readlink(joinPath(places_.procRoot, pid + "/exe").c_str(), target, sizeof target);
            if (n <= 0) continue;
            const std::string_view exe(target, static_cast<std::size_t>(n));
            for (const auto& bundle : bundles) {
                if (exe.size() > bundle.size() && exe.starts_with(bundle) && exe[bundle.size()] == '/') {
                    return true;
                }
            }
        }
    }
    return false;
}

std::shared_ptr<const AppRegistry> systemAppRegistry() {
    static const std::shared_ptr<const AppRegistry> registry =
        std::make_shared<LinuxAppRegistry>(LinuxAppRegistry::Places::system());
    return registry;
}

}  // namespace quillmoor::platform
