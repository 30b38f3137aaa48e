// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_apps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <set>

#include "platform/dpkg_database.h"
#include "platform/install_folder.h"
#include "platform/support_folder.h"
#include "platform/user_dirs.h"
#include "support/atomic_file.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// The desktop's own apps: its shell, settings, file manager and terminal. Listed, never removed,
// even where the distribution gives their packages an ordinary priority.
constexpr std::array<std::string_view, 24> corePackages{"gnome-shell",
                                                        "gnome-control-center",
                                                        "gnome-session-bin",
                                                        "nautilus",
                                                        "gnome-terminal",
                                                        "gnome-console",
                                                        "gnome-software",
                                                        "plasma-workspace",
                                                        "plasma-desktop",
                                                        "systemsettings",
                                                        "dolphin",
                                                        "konsole",
                                                        "xfce4-panel",
                                                        "xfce4-session",
                                                        "xfce4-settings",
                                                        "thunar",
                                                        "xfce4-terminal",
                                                        "cinnamon",
                                                        "nemo",
                                                        "mate-panel",
                                                        "mate-control-center",
                                                        "caja",
                                                        "lxqt-config",
                                                        "pcmanfm-qt"};

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

std::optional<std::int64_t> allocatedBytes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

bool isInside(std::string_view path, std::string_view folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

std::optional<std::string> snapVersion(const std::string& snapFolder) {
    const auto text = readSmallFile(joinPath(snapFolder, "current/meta/snap.yaml"), 1 << 20, FollowLinks::yes);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.starts_with("version:")) continue;
        line.remove_prefix(8);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\'' || line.front() == '"'))
            line.remove_prefix(1);
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\'' || line.back() == '"' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!line.empty() && isValidUtf8(line)) return std::string(line);
    }
    return std::nullopt;
}

void describeSnap(DesktopApp& app, const std::string& name, const DesktopPlaces& places) {
    app.source = DesktopAppSource::snap;
    app.owner = name;
    app.installPath = joinPath(places.snapRoot, name);
    app.version = snapVersion(app.installPath);
    // "current" names the revision; its packed file is what the snap takes on disk.
    char revision[256];
    const std::string current = joinPath(app.installPath, "current");
    const ssize_t n = ::readlink(current.c_str(), revision, sizeof revision - 1);
    app.bytes = 0;
    if (n > 0) {
        const std::string rev(revision, static_cast<std::size_t>(n));
        if (rev.find('/') == std::string::npos)
            app.bytes = allocatedBytes(joinPath(places.snapFiles, name + "_" + rev + ".snap")).value_or(0);
    }
}

}  // namespace

bool isAppImage(const std::string& file) {
    std::string lower = asciiLower(lastComponent(file));
    if (lower.ends_with(".appimage")) return true;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    unsigned char head[11] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return n == sizeof head && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' &&
           head[8] == 'A' && head[9] == 'I' && (head[10] == 1 || head[10] == 2);
}

DesktopPlaces DesktopPlaces::system() {
    DesktopPlaces places;
    places.applicationFolders = platform::applicationFolders();
    const char* path = std::getenv("PATH");
    places.path = path ? path : "/usr/local/bin:/usr/bin:/bin";
    places.locales = messageLocales();
    places.desktops = currentDesktops();
    places.home = homeFolder();
    if (const char* admin = std::getenv("DPKG_ADMINDIR"); admin && admin[0] == '/') places.dpkgRoot = admin;
    return places;
}

std::vector<DesktopApp> desktopApps(const DesktopPlaces& places) {
    std::vector<DesktopApp> apps;
    std::set<std::string> wanted;  // desktop files to look up in the package lists
    for (auto& entry : visibleDesktopEntries(places.applicationFolders, places.path, places.locales, places.desktops)) {
        if (!entry.flatpakID.empty() || entry.file.find("/flatpak/exports/") != std::string::npos) continue;
        const LaunchTarget target = launchTarget(execArguments(entry.exec));
        if (!target.flatpakID.empty()) continue;
        DesktopApp app;
        app.entry = std::move(entry);
        const std::string snap = !app.entry.snapName.empty() ? app.entry.snapName : target.snapName;
        if (!snap.empty() && snap.find('/') == std::string::npos && snap != "." && snap != "..") {
            describeSnap(app, snap, places);
            apps.push_back(std::move(app));
            continue;
        }
        app.executable = resolveProgram(target.program, places.path);
        if (!app.executable && target.program.starts_with("/") && isInside(target.program, places.home))
            continue;  // its program is gone from the home folder: so is the app
        wanted.insert(app.entry.file);
        if (const auto real = realPath(app.entry.file); real && *real != app.entry.file) wanted.insert(*real);
        apps.push_back(std::move(app));
    }

    const DpkgDatabase dpkg = DpkgDatabase::read(places.dpkgRoot, wanted);
    std::set<std::string> userDirs;
    for (const auto& [key, folder] : readUserDirs(places.home)) userDirs.insert(folder);
    std::vector<std::string> programs;  // every program in the home folder
    for (const auto& app : apps)
        if (app.executable && isInside(*app.executable, places.home)) programs.push_back(*app.executable);

    for (auto& app : apps) {
        if (app.source == DesktopAppSource::snap) continue;
        const DpkgPackage* package = dpkg.owner(app.entry.file);
        if (!package)
            if (const auto real = realPath(app.entry.file)) package = dpkg.owner(*real);
        if (package) {
            app.source = DesktopAppSource::package;
            app.owner = package->name;
            app.installPath = app.entry.file;
            if (!package->version.empty()) app.version = package->version;
            app.bytes = package->installedBytes;
            app.system = package->essential || package->required ||
                         std::find(corePackages.begin(), corePackages.end(), package->name) != corePackages.end();
            continue;
        }
        if (app.executable && isInside(*app.executable, places.home)) {
            const std::string& program = *app.executable;
            if (isAppImage(program)) {
                app.source = DesktopAppSource::appImage;
                app.installPath = program;
                app.bytes = allocatedBytes(program).value_or(0);
                continue;
            }
            app.source = DesktopAppSource::userLocal;
            const auto folder =
                ownInstallFolder({program, places.home, {app.entry.name, app.entry.id}, programs, userDirs});
            if (folder) {
                app.installPath = *folder;
                app.bytes = std::nullopt;
            } else {
                app.installPath = program;
                app.bytes = allocatedBytes(program).value_or(0);
            }
            continue;
        }
        app.source = DesktopAppSource::other;
        app.installPath = app.entry.file;
        app.bytes = app.executable ? allocatedBytes(*app.executable).value_or(0) : 0;
    }
    return apps;
}

}  // namespace quillmoor::platform
