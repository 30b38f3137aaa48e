// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's applications with what installed each: every desktop entry the launcher shows
// (platform::visibleDesktopEntries), told apart by where it comes from:
//   - shortcut:  the user's own entry (a desktop file inside the home folder) that hands an app id,
//                a URL or a script to a program that runs many (platform/launch_runner.h): the
//                entry is the app, with the icons of its own in the home's icon folders; the
//                executable is the runner, which is not the app's;
//   - package:   a desktop file that a dpkg package owns; version and installed size are those of
//                the package owning the program the entry runs (links such as "/usr/bin/vim" ->
//                "/etc/alternatives/vim" -> "/usr/bin/vim.basic" followed), else the desktop
//                file's;
//   - snap:      "X-SnapInstanceName=", "snap run" or "/snap/bin/...": "<snap root>/<name>", the
//                size of its ".snap" file and the version in "current/meta/snap.yaml";
//   - appImage:  an entry running an AppImage inside the home folder: that file and its size;
//   - userLocal: an entry running another program inside the home folder: the folder it lives in
//                ("<folder>/bin/<program>" counts as "<folder>") when that folder is the app's
//                own install, else the program, which may be part of a larger install that is
//                not plainly the app's (platform/install_folder.h: installPlace);
//                an AppImage's or user-local app's entry in the home brings the icons of its own
//                too (not for a program inside a larger install, which moves whole or not at all);
//   - other:     any other entry (a program installed by hand outside the home folder).
// Flatpak entries are left out: the Flatpak installations list those apps (platform/flatpak.h).
// An entry whose program is an absolute path inside the home folder that no longer exists is left
// out too: that app is gone. Thread-safe: plain functions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"

namespace quillmoor::platform {

enum class DesktopAppSource { package, snap, appImage, userLocal, other, shortcut };

// A file that goes with an app, with its allocated size.
struct AppFile {
    std::string path;
    std::int64_t bytes = 0;
    bool operator==(const AppFile&) const = default;
};

struct DesktopApp {
    DesktopEntry entry;
    DesktopAppSource source = DesktopAppSource::other;
    std::string installPath;                // what uninstalling would remove; the desktop file for a package
    std::optional<std::string> executable;  // the program the entry runs, resolved
    std::string owner;                      // the package or snap name
    std::optional<std::string> version;
    std::optional<std::int64_t> bytes;  // nullopt: a folder the caller measures
    bool system = false;                // an essential or required package, or one of the desktop's own
    std::vector<AppFile> icons;         // icon files of its own in the home's icon folders
    // A user-local program that is part of a larger install: that install's folder (measured by the
    // caller), the tool that manages it, and whether it may be offered (unticked).
    std::string installFolder;
    std::string installManager;
    bool installOffered = false;
    // An AppImage's other copies (appImageCopies): AppImages of the same name wherever the home
    // keeps programs, each still using the data that name stands for, with an entry or not.
    std::vector<std::string> copies;
};

struct DesktopPlaces {
    std::vector<std::string> applicationFolders;
    std::string path;  // the PATH value programs are looked up in
    std::vector<std::string> locales;
    std::vector<std::string> desktops;  // the running desktop's names (OnlyShowIn/NotShowIn)
    std::string home;
    std::string dpkgRoot = "/var/lib/dpkg";
    std::string snapRoot = "/snap";
    std::string snapFiles = "/var/lib/snapd/snaps";
    // The folders in which the home's last scan saw an AppImage: where copies are looked for too.
    std::vector<std::string> appImageFolders;

    // This machine's: applicationFolders(), $PATH, messageLocales(), currentDesktops(), the home
    // folder, and dpkg's database in $DPKG_ADMINDIR when that names a folder (as dpkg reads it).
    static DesktopPlaces system();
};

std::vector<DesktopApp> desktopApps(const DesktopPlaces& places);

// A launcher entry in the home folder whose program is gone: what the app left in the launcher.
struct LeftLauncher {
    DesktopEntry entry;
    std::string program;         // the program it ran as itself: an absolute path inside the home folder
    std::vector<AppFile> icons;  // icon files of its own in the home's icon folders (as a shortcut's)
};

// The application entries of the applications folders inside the home folder that run a program
// of the home folder as itself (never a runner given something to run) where nothing is any more,
// shown in the launcher or not. An entry that masks a namesake of another folder is left out (it
// may be the user's change to an app still installed), and so is an icon another entry uses.
std::vector<LeftLauncher> leftLaunchers(const DesktopPlaces& places);

// What an AppImage's file name tells: the app's name, which its data carries as a program's name
// does, and its version ("Inkpot-2.2-x86_64.AppImage" -> "Inkpot", "2.2"). The name is the file
// name less ".AppImage", a trailing architecture and everything from the first part that starts
// with a digit (or "v" and a digit), parts being split at "-", "_" and " "; the file name less
// ".AppImage" when nothing is left.
struct AppImageName {
    std::string name;
    std::optional<std::string> version;
    bool operator==(const AppImageName&) const = default;
};
AppImageName appImageName(std::string_view fileName);

// Where copies of the AppImage `program` are looked for, wherever users keep programs they run:
// its own folder, the home's folders of programs (homeProgramFolders), the desktop's Downloads and
// Desktop folders (as "user-dirs.dirs" names them, and their English names: userFolders), then
// `scanned`, the folders in which the home's last scan saw an AppImage; each once. Reads
// "user-dirs.dirs": not for the GUI thread.
std::vector<std::string> appImageFolders(const std::string& program, const std::string& home,
                                         const std::vector<std::string>& scanned = {});

// The other AppImages in those folders whose name (appImageName, case ignored) is the one of
// `program`'s file name, with an entry or not: copies of one app, each still using the data that
// name stands for. `program` itself (under whichever path) is none; it need not be there any
// more. A folder that cannot be read is not searched, nor is one of `scanned` whose real path lies
// outside the home; the folders named for programs (its own, the home's, Downloads and Desktop)
// are searched wherever a link leads them. A link is never a copy, nor is a file in a Trash. Sorted.
std::vector<std::string> appImageCopies(const std::string& program, const std::string& home,
                                        const std::vector<std::string>& scanned = {});

// True when the file starts like an AppImage (an ELF file with "AI" and type 1 or 2 at byte 8)
// or its name ends in ".AppImage" (any case). The file is read with O_NOATIME only (its access
// time is the app's last use), so one the kernel refuses that flag for counts by its name alone.
bool isAppImage(const std::string& file);

}  // namespace quillmoor::platform
