// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_apps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/dpkg_database.h"
#include "platform/folder_listing.h"
#include "platform/install_folder.h"
#include "platform/launch_runner.h"
#include "platform/quiet_file.h"
#include "platform/support_folder.h"
#include "platform/trash.h"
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

// Resolves every link in the path, so the path has to exist; a missing or unreachable one gives
// nullopt. PATH_MAX is the room realpath needs for a buffer the caller supplies.
std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// Disk space taken rather than length: st_blocks counts units of 512 bytes whatever the
// filesystem's own block size, so 8 blocks make 4096. Links are followed. A folder or a missing
// file gives nullopt, which callers turn into 0 where nullopt would mean "a folder still to
// measure".
std::optional<std::int64_t> allocatedBytes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// Compares text alone, so both paths must be absolute, free of ".." and without a trailing slash.
// The folder does not count as inside itself, and the '/' test keeps "/home/anna/x" out of
// "/home/ann". The size test comes first so that path[folder.size()] exists.
bool isInside(std::string_view path, std::string_view folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// Reads the version without a YAML parser: only a line with "version:" in its first column counts,
// so an indented key of that name is passed over. "current" is itself a link, hence
// FollowLinks::yes.
std::optional<std::string> snapVersion(const std::string& snapFolder) {
    const auto text = readSmallFile(joinPath(snapFolder, "current/meta/snap.yaml"), 1 << 20, FollowLinks::yes);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        // find gives npos on a last line without a newline; both min calls clamp to what is left,
        // so the loop ends there instead of running past the text.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.starts_with("version:")) continue;
        line.remove_prefix(8);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\'' || line.front() == '"'))
            line.remove_prefix(1);
        // '\r' is trimmed too, for files with Windows line ends.
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\'' || line.back() == '"' || line.back() == '\r'))
            line.remove_suffix(1);
        // An empty or badly encoded value does not end the search; a later "version:" line may
        // still supply one.
        if (!line.empty() && isValidUtf8(line)) return std::string(line);
    }
    return std::nullopt;
}

// The caller must have checked that name is a single path component, since it is joined to the
// snap root as it stands.
void describeSnap(DesktopApp& app, const std::string& name, const DesktopPlaces& places) {
    app.source = DesktopAppSource::snap;
    app.owner = name;
    app.installPath = joinPath(places.snapRoot, name);
    app.version = snapVersion(app.installPath);
    // "current" names the revision; its packed file is what the snap takes on disk.
    char revision[256];
    const std::string current = joinPath(app.installPath, "current");
    // readlink adds no terminator, so the string is built from the returned length. It reads the
    // link's own text, the revision, instead of the folder behind it: a snap "inkpot" with
    // "current" -> "42" is sized by "inkpot_42.snap".
    const ssize_t n = ::readlink(current.c_str(), revision, sizeof revision - 1);
    app.bytes = 0;
    if (n > 0) {
        const std::string rev(revision, static_cast<std::size_t>(n));
        // A link text with a slash is a path, not a revision, and would lead the joined name
        // elsewhere; the size then stays 0.
        if (rev.find('/') == std::string::npos)
            app.bytes = allocatedBytes(joinPath(places.snapFiles, name + "_" + rev + ".snap")).value_or(0);
    }
}

// The names a program goes by: the path the entry runs, each link it leads through
// ("/usr/bin/vim" -> "/etc/alternatives/vim" -> "/usr/bin/vim.basic") and the file it ends at, with
// "/bin" and "/usr/bin" (and "sbin") taken as one where "/bin" is a link to "usr/bin". Last first:
// the file itself is what its package installed.
std::vector<std::string> programNames(const std::string& program) {
    std::vector<std::string> chain{program};
    // Keeps the first place of a name that turns up twice, as the order decides which package
    // wins.
    const auto add = [&](std::string name) {
        if (std::find(chain.begin(), chain.end(), name) == chain.end()) chain.push_back(std::move(name));
    };
    std::string at = program;
    // Follows one link at a time to collect the names in between, which realpath would skip. The
    // hop limit and the test for a name already seen both stop a loop of links.
    for (int hop = 0; hop < 16; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        std::string next(target, static_cast<std::size_t>(n));
        // A relative target counts from the folder of the link holding it: "../lib/ink/run" read
        // at "/usr/bin/ink" becomes "/usr/lib/ink/run".
        if (!next.starts_with('/')) next = joinPath(parentPath(at), next);
        next = standardizedPath(next);
        if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        chain.push_back(next);
        at = std::move(next);
    }
    // readlink above sees a link only in the last component; realpath also resolves linked folders
    // along the way, so it may add one more name.
    if (auto real = realPath(program)) add(std::move(*real));
    // Marks where the names really passed through end. The aliases appended below stay behind
    // them, outside the reversal. For vim the result is "/usr/bin/vim.basic",
    // "/etc/alternatives/vim", "/usr/bin/vim", then the aliases "/bin/vim" and "/bin/vim.basic".
    const std::size_t named = chain.size();
    for (std::size_t i = 0; i < named; ++i) {
        // A copy, because add may grow the vector and leave a reference into it dangling.
        const std::string name = chain[i];
        for (const std::string_view merged : {"/bin/", "/sbin/"}) {
            if (name.starts_with(merged)) add("/usr" + name);
            if (name.starts_with("/usr") && std::string_view(name).substr(4).starts_with(merged)) add(name.substr(4));
        }
    }
    std::reverse(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(named));
    return chain;
}

bool isSystemPackage(const DpkgPackage& package) {
    return package.essential || package.required ||
           std::find(corePackages.begin(), corePackages.end(), package.name) != corePackages.end();
}

// True for a name that can be joined to a folder without leaving it or naming the folder itself.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Uses lstat, so a link to a regular file is not one.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An entry's icon files in "<data home>/icons" (where the entry lies in "<data home>/applications"):
// an icon path there, or an icon name's files in each theme's size and context folders. None for
// an icon another entry uses too, or for an entry outside the home.
std::vector<AppFile> iconsOfItsOwn(const DesktopEntry& entry, const DesktopPlaces& places,
                                   const std::map<std::string, int>& iconUses) {
    std::vector<AppFile> out;
    // The counts must cover every entry before this is called. The count test also guards at(),
    // which throws for an icon that was not counted.
    if (entry.icon.empty() || iconUses.count(entry.icon) == 0 || iconUses.at(entry.icon) > 1) return out;
    std::string root;
    for (const auto& folder : places.applicationFolders)
        if (isInside(entry.file, folder) && isInside(folder, places.home)) {
            // The icons folder is the sibling of the applications folder:
            // "<home>/.local/share/applications" leads to "<home>/.local/share/icons".
            root = joinPath(parentPath(folder), "icons");
            break;
        }
    if (root.empty()) return out;
    if (entry.icon.starts_with('/')) {
        // isInside compares text, so a path such as "<root>/../../photo.png" would pass it;
        // requiring the standardized form shuts that out.
        if (standardizedPath(entry.icon) == entry.icon && isInside(entry.icon, root) && isRegularFile(entry.icon))
            out.push_back({entry.icon, allocatedBytes(entry.icon).value_or(0)});
        return out;
    }
    if (!isPlainName(entry.icon)) return out;
    const auto look = [&](const std::string& folder) {
        for (const std::string_view extension : {".png", ".svg", ".xpm"}) {
            std::string file = joinPath(folder, entry.icon + std::string(extension));
            if (isRegularFile(file)) out.push_back({file, allocatedBytes(file).value_or(0)});
        }
    };
    // Looks at the icon folder itself, then exactly three levels down, as in
    // "hicolor/48x48/apps/inkpot.png".
    look(root);
    for (const auto& theme : entryNames(root)) {
        const std::string themeFolder = joinPath(root, theme);
        if (!isRealFolder(themeFolder)) continue;
        for (const auto& size : entryNames(themeFolder)) {
            const std::string sizeFolder = joinPath(themeFolder, size);
            if (!isRealFolder(sizeFolder)) continue;
            for (const auto& context : entryNames(sizeFolder)) {
                const std::string contextFolder = joinPath(sizeFolder, context);
                if (isRealFolder(contextFolder)) look(contextFolder);
            }
        }
    }
    // Sorted so that the result does not depend on the order in which folders are listed.
    std::sort(out.begin(), out.end(), [](const AppFile& a, const AppFile& b) { return a.path < b.path; });
    return out;
}

bool isNameSeparator(char c) {
    return c == '-' || c == '_' || c == ' ';
}

// "2.2" and "v2" start a version, "viewer" does not: a "v" needs a digit right after it.
bool startsVersion(std::string_view part) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !part.empty() &&
           (digit(part[0]) || ((part[0] == 'v' || part[0] == 'V') && part.size() > 1 && digit(part[1])));
}

}  // namespace

AppImageName appImageName(std::string_view fileName) {
    constexpr std::string_view suffix = ".appimage";
    std::string_view base = fileName;
    // The strict comparison leaves a file called just ".AppImage" with its name instead of an
    // empty one.
    if (base.size() > suffix.size() && equalsIgnoringASCIICase(base.substr(base.size() - suffix.size()), suffix))
        base.remove_suffix(suffix.size());
    // Kept for the fallback at the end, before the architecture is cut off.
    const std::string_view whole = base;
    static constexpr std::array<std::string_view, 10> architectures{"x86_64", "x86-64", "amd64",  "x64",  "aarch64",
                                                                    "arm64",  "armhf",  "armv7l", "i386", "i686"};
    // The architecture has to go before the version is sought, because "x86_64" holds a separator
    // followed by a digit: "Inkpot-x86_64" would otherwise split into "Inkpot-x86" and "64". One
    // at most is removed.
    for (const auto arch : architectures) {
        // Leaves room for a separator and at least one character of name, which also keeps the
        // index of the character before it in range.
        if (base.size() <= arch.size() + 1) continue;
        const char before = base[base.size() - arch.size() - 1];
        if (equalsIgnoringASCIICase(base.substr(base.size() - arch.size()), arch) &&
            (isNameSeparator(before) || before == '.')) {
            base.remove_suffix(arch.size() + 1);
            break;
        }
    }
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && isNameSeparator(text.back())) text.remove_suffix(1);
        return text;
    };
    AppImageName out;
    // Starts at 1, so a leading digit belongs to the name: "7zip" stays whole. The first part that
    // looks like a version takes all that follows, so "Inkpot-2.2-beta" gives "Inkpot" and
    // "2.2-beta".
    for (std::size_t at = 1; at < base.size(); ++at) {
        if (!isNameSeparator(base[at - 1]) || !startsVersion(base.substr(at))) continue;
        out.name = std::string(trimmed(base.substr(0, at)));
        if (const auto version = trimmed(base.substr(at)); !version.empty()) out.version = std::string(version);
        break;
    }
    // No split was found, so all that is left is the name.
    if (out.name.empty() && !out.version) out.name = std::string(trimmed(base));
    // Nothing usable stood before the version, as in "-2.0.AppImage": the whole "-2.0" becomes the
    // name, and the version is dropped so that it is not told twice.
    if (out.name.empty()) {
        out.name = std::string(whole);
        out.version.reset();
    }
    return out;
}

std::vector<std::string> appImageFolders(const std::string& program, const std::string& home,
                                         const std::vector<std::string>& scanned) {
    // The program's own folder comes first and is there even when the home is unknown.
    std::vector<std::string> out{std::string(parentPath(program))};
    const auto add = [&out](std::string folder) {
        // Compares spelling only; two paths that lead to one folder both stay, and appImageCopies
        // tells them apart by real path.
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    };
    if (!home.empty()) {
        for (auto& folder : homeProgramFolders(home)) add(std::move(folder));
        // Where the desktop puts what the browser fetched and what the user keeps at hand.
        for (auto& folder : userFolders(home))
            if (folder.key == "DOWNLOAD" || folder.key == "DESKTOP") add(std::move(folder.path));
    }
    for (const auto& folder : scanned) add(folder);
    return out;
}

std::vector<std::string> appImageCopies(const std::string& program, const std::string& home,
                                        const std::vector<std::string>& scanned) {
    std::vector<std::string> out;
    // Taken from the path's text alone, so this works after the program itself has been removed.
    const std::string wanted = asciiLower(appImageName(lastComponent(program)).name);
    if (wanted.empty()) return out;
    // The folders named for programs are the user's wherever a link of theirs leads them (a data
    // disk); a folder the scan happened to see is the user's place for programs only in the home.
    std::vector<std::string> folders = appImageFolders(program, home);
    // Indexes below this are folders named for programs, those from it on come from the scan; the
    // search below treats the two differently outside the home.
    const std::size_t named = folders.size();
    for (const auto& folder : scanned)
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    // Without a home that can be resolved, no folder can be ruled out as lying outside it, and
    // inHome below is true for each.
    const std::optional<std::string> realHome = home.empty() ? std::nullopt : realPath(home);
    // One file is one copy, whichever linked folder or name leads to it.
    using FileKey = std::pair<dev_t, ino_t>;
    std::set<FileKey> seen;
    struct stat own {};
    // Entering the program's own device and inode first keeps it out of the result under any other
    // path or hard link.
    if (::stat(program.c_str(), &own) == 0) seen.emplace(own.st_dev, own.st_ino);
    std::set<std::string> read;  // folders by their real path
    const Trash trash;           // a copy in the Trash is not installed
    for (std::size_t at = 0; at < folders.size(); ++at) {
        const std::string& folder = folders[at];
        const auto real = realPath(folder);
        // A folder reached by a second path is read once. As the named folders come first, a
        // scanned path to the same place cannot get it refused for lying outside the home.
        if (!real || !read.insert(*real).second) continue;
        const bool inHome = !realHome || *real == *realHome || isInside(*real, *realHome);
        if (!inHome && at >= named) continue;
        for (const auto& name : entryNames(folder)) {
            // The name is compared first because it costs no file access; a folder such as
            // Downloads may hold many unrelated files.
            if (asciiLower(appImageName(name).name) != wanted) continue;
            const std::string path = joinPath(folder, name);
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // Checked from cheap to costly: a file already seen is not opened again by isAppImage.
            if (!seen.emplace(st.st_dev, st.st_ino).second || !isAppImage(path) || trash.isInTrash(path)) continue;
            out.push_back(path);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool isAppImage(const std::string& file) {
    std::string lower = asciiLower(lastComponent(file));
    // Decided by name before anything is opened, so such a file is not read at all.
    if (lower.ends_with(".appimage")) return true;
    // Its access time is the app's last use: read without changing it, or not at all.
    const Fd fd = openUntouched(file, nullptr);
    if (!fd.valid()) return false;
    unsigned char head[11] = {};
    // Eleven bytes reach just as far as the type byte at index 10. A shorter file fails the length
    // test, and so does a read error, as -1 turned unsigned is not 11.
    const ssize_t n = ::read(fd.get(), head, sizeof head);
    return n == sizeof head && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' &&
           head[8] == 'A' && head[9] == 'I' && (head[10] == 1 || head[10] == 2);
}

DesktopPlaces DesktopPlaces::system() {
    DesktopPlaces places;
    places.applicationFolders = platform::applicationFolders();
    const char* path = std::getenv("PATH");
    // The fallback is for an unset PATH only; one set to an empty value is kept empty.
    places.path = path ? path : "/usr/local/bin:/usr/bin:/bin";
    places.locales = messageLocales();
    places.desktops = currentDesktops();
    places.home = homeFolder();
    // A relative value is ignored and the default folder stays. The snap folders keep their
    // defaults as well, and appImageFolders is left empty for the caller to fill.
    if (const char* admin = std::getenv("DPKG_ADMINDIR"); admin && admin[0] == '/') places.dpkgRoot = admin;
    return places;
}

// Works in two passes. The first settles snaps and shortcuts and gathers the paths to look up; the
// package database is then read once for all of them, and the second pass sorts the remaining apps
// into package, AppImage, user-local or other.
std::vector<DesktopApp> desktopApps(const DesktopPlaces& places) {
    std::vector<DesktopApp> apps;
    // Runs parallel to apps: whatever is pushed to one must be pushed to the other, or the second
    // pass reads the wrong app's flag.
    std::vector<bool> ownPrograms;  // per app: whether its entry runs its program as itself
    std::set<std::string> wanted;   // desktop files and programs to look up in the package lists
    std::map<std::string, int> iconUses;
    for (auto& entry : visibleDesktopEntries(places.applicationFolders, places.path, places.locales, places.desktops)) {
        // Counted before any entry is skipped, so an icon shared with a Flatpak app or with one
        // that is gone still counts as shared.
        ++iconUses[entry.icon];
        if (!entry.flatpakID.empty() || entry.file.find("/flatpak/exports/") != std::string::npos) continue;
        const std::vector<std::string> arguments = execArguments(entry.exec);
        const LaunchTarget target = launchTarget(arguments);
        if (!target.flatpakID.empty()) continue;
        DesktopApp app;
        app.entry = std::move(entry);
        const bool ownProgram = runsOwnProgram(arguments);
        // The user's own entry handing something to a runner: the entry is all that is the app's.
        const bool shortcut = !ownProgram && app.entry.snapName.empty() && isInside(app.entry.file, places.home);
        // The entry's own snap name outranks the one found in its command.
        const std::string snap = !app.entry.snapName.empty() ? app.entry.snapName : target.snapName;
        // The name becomes part of a path, so one with a slash, "." or ".." is not taken as a snap
        // and the entry goes on as an ordinary one.
        if (!shortcut && !snap.empty() && snap.find('/') == std::string::npos && snap != "." && snap != "..") {
            describeSnap(app, snap, places);
            apps.push_back(std::move(app));
            ownPrograms.push_back(ownProgram);
            continue;
        }
        app.executable = resolveProgram(target.program, places.path);
        // Applies only to an absolute path in the home. Any other program that cannot be resolved
        // leaves executable empty, and the app is still listed.
        if (!app.executable && target.program.starts_with("/") && isInside(target.program, places.home))
            continue;  // its program is gone from the home folder: so is the app
        if (shortcut) {
            app.source = DesktopAppSource::shortcut;
            app.installPath = app.entry.file;
            app.bytes = allocatedBytes(app.entry.file).value_or(0);
            apps.push_back(std::move(app));
            ownPrograms.push_back(ownProgram);
            continue;
        }
        // Whatever the second pass asks the database about has to be in this set. The real path is
        // added because a package may list the file under that name when the folder is reached
        // through a link.
        wanted.insert(app.entry.file);
        if (const auto real = realPath(app.entry.file); real && *real != app.entry.file) wanted.insert(*real);
        // Must match the condition under which the second pass looks for the program's package. A
        // runner is left out because its package is not the app's.
        if (ownProgram && app.executable && !isInside(*app.executable, places.home))
            for (auto& name : programNames(*app.executable)) wanted.insert(std::move(name));
        apps.push_back(std::move(app));
        ownPrograms.push_back(ownProgram);
    }

    const DpkgDatabase dpkg = DpkgDatabase::read(places.dpkgRoot, wanted);
    std::set<std::string> userDirs;
    for (const auto& [key, folder] : readUserDirs(places.home)) userDirs.insert(folder);
    // Gathered in full before the second pass, since installPlace gets the whole list for each
    // program it places.
    std::vector<std::string> programs;  // every program in the home folder
    for (const auto& app : apps)
        if (app.executable && isInside(*app.executable, places.home)) programs.push_back(*app.executable);

    for (std::size_t i = 0; i < apps.size(); ++i) {
        DesktopApp& app = apps[i];
        if (app.source == DesktopAppSource::snap) continue;
        if (app.source == DesktopAppSource::shortcut) {
            // Left until now because the icon counts are complete only once the first pass has
            // ended.
            app.icons = iconsOfItsOwn(app.entry, places, iconUses);
            continue;
        }
        const DpkgPackage* package = dpkg.owner(app.entry.file);
        if (!package)
            if (const auto real = realPath(app.entry.file)) package = dpkg.owner(*real);
        if (package) {
            // The program's package is the app's bulk ("vim" rather than "vim-common", which owns
            // the entry); a runner's package is not the app's at all.
            const DpkgPackage* runs = nullptr;
            // programNames puts the file at the end of the links first, so the first owner found
            // is the package that installed the program itself, ahead of one that owns a link to
            // it.
            if (ownPrograms[i] && app.executable && !isInside(*app.executable, places.home))
                for (const auto& name : programNames(*app.executable))
                    if ((runs = dpkg.owner(name))) break;
            const DpkgPackage& sized = runs ? *runs : *package;
            app.source = DesktopAppSource::package;
            app.owner = sized.name;
            app.installPath = app.entry.file;
            // An empty version stays nullopt rather than becoming an empty text.
            if (!sized.version.empty()) app.version = sized.version;
            app.bytes = sized.installedBytes;
            // Either package is enough: an entry from an ordinary package that runs a required
            // package's program is marked as system too.
            app.system = isSystemPackage(*package) || (runs && isSystemPackage(*runs));
            continue;
        }
        if (app.executable && isInside(*app.executable, places.home)) {
            const std::string& program = *app.executable;
            // Tested ahead of the user-local case, which would otherwise take in every AppImage of
            // the home.
            if (isAppImage(program)) {
                app.source = DesktopAppSource::appImage;
                app.installPath = program;
                app.bytes = allocatedBytes(program).value_or(0);
                const AppImageName named = appImageName(lastComponent(program));
                if (!app.version) app.version = named.version;
                app.copies = appImageCopies(program, places.home, places.appImageFolders);
                app.icons = iconsOfItsOwn(app.entry, places, iconUses);
                continue;
            }
            app.source = DesktopAppSource::userLocal;
            const InstallPlace place =
                installPlace({program, places.home, {app.entry.name, app.entry.id}, programs, userDirs});
            app.installPath = place.kind == InstallKind::ownFolder ? place.folder : program;
            // Only a lone program is sized here. The other kinds leave nullopt, which tells the
            // caller that a folder has to be measured.
            app.bytes = place.kind == InstallKind::program ? allocatedBytes(program).value_or(0)
                                                           : std::optional<std::int64_t>();
            // The app is one piece of a larger install, so its icons are not collected; the folder
            // and its manager are reported instead.
            if (place.kind == InstallKind::partOf) {
                app.installFolder = place.folder;
                app.installManager = place.manager;
                app.installOffered = place.offered;
            } else {
                app.icons = iconsOfItsOwn(app.entry, places, iconUses);
            }
            continue;
        }
        // Reached by an entry no package owns whose program lies outside the home or was not
        // found; the size is 0 in the latter case.
        app.source = DesktopAppSource::other;
        app.installPath = app.entry.file;
        app.bytes = app.executable ? allocatedBytes(*app.executable).value_or(0) : 0;
    }
    return apps;
}

// Reads the folders directly rather than through the visible entries, so that hidden and masked
// entries are counted too. All folders are counted before any entry is judged, since a namesake or
// a shared icon may turn up in a later one.
std::vector<LeftLauncher> leftLaunchers(const DesktopPlaces& places) {
    // One list per applications folder, in the same order, so index i below means the same folder
    // in both.
    std::vector<std::vector<DesktopEntry>> entries;
    std::map<std::string, int> iconUses;
    std::map<std::string, int> idUses;
    for (const auto& folder : places.applicationFolders) {
        entries.push_back(desktopEntriesIn(folder, places.locales));
        for (const auto& entry : entries.back()) {
            ++iconUses[entry.icon];
            ++idUses[entry.id];
        }
    }
    std::vector<LeftLauncher> out;
    for (std::size_t i = 0; i < places.applicationFolders.size(); ++i) {
        if (!isInside(places.applicationFolders[i], places.home)) continue;
        for (auto& entry : entries[i]) {
            // An id found in two folders means that one entry masks the other, so neither is
            // reported.
            if (!entry.application || entry.hidden || idUses[entry.id] > 1) continue;
            if (!entry.flatpakID.empty() || !entry.snapName.empty()) continue;
            const std::vector<std::string> arguments = execArguments(entry.exec);
            const LaunchTarget target = launchTarget(arguments);
            if (!target.flatpakID.empty() || !target.snapName.empty() || !runsOwnProgram(arguments)) continue;
            const std::string& program = target.program;
            // A path with ".." could pass the textual isInside and yet lead out of the home, so
            // only a standardized one is accepted.
            if (!program.starts_with('/') || standardizedPath(program) != program || !isInside(program, places.home))
                continue;
            struct stat st {};
            // Only ENOENT, or ENOTDIR where a parent folder has become a file, proves the program
            // gone. Other errors, such as a folder that may not be entered, leave it unknown and
            // the entry is skipped. lstat makes a dangling link count as still there.
            if (::lstat(program.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) continue;
            LeftLauncher left{std::move(entry), program, {}};
            // Reads left.entry because the entry in the list has just been moved from.
            left.icons = iconsOfItsOwn(left.entry, places, iconUses);
            out.push_back(std::move(left));
        }
    }
    return out;
}

}  // namespace quillmoor::platform
