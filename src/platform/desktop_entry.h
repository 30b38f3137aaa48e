// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Desktop entries: the ".desktop" files through which the desktop's launcher lists applications.
// An entry is read from the "[Desktop Entry]" group only; its id is its path below the
// applications folder with "/" turned into "-", less ".desktop" (as a Flatpak app id is written).
// The launcher's folders are "$XDG_DATA_HOME/applications" then each "$XDG_DATA_DIRS/applications";
// the first file of an id wins, even one that hides itself, so a user's copy masks the system's.
// Unreadable folders and malformed files are skipped. Thread-safe: plain functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

struct DesktopEntry {
    std::string id;    // "org.maker.Tool" for ".../applications/org.maker.Tool.desktop"
    std::string file;  // absolute path of the .desktop file
    std::string name;  // "Name=" in the best matching locale
    std::string icon;  // "Icon=": a theme name or an absolute path; empty when none
    std::string exec;  // "Exec=", unescaped
    std::string tryExec;
    std::string startupWMClass;
    std::string flatpakID;                // "X-Flatpak="
    std::string snapName;                 // "X-SnapInstanceName="
    std::vector<std::string> onlyShowIn;  // "OnlyShowIn=": the desktops that alone show it
    std::vector<std::string> notShowIn;   // "NotShowIn="
    bool application = false;             // "Type=Application"
    bool noDisplay = false;
    bool hidden = false;
};

// The locales to look names up in, best first, from LC_ALL, LC_MESSAGES or LANG (the first set):
// "ll_CC@mod", "ll_CC", "ll@mod", "ll". Empty for "C", "POSIX" or nothing set.
std::vector<std::string> messageLocales();

// Reads one entry's text; nullopt when it has no "[Desktop Entry]" group or no usable "Name=", or
// holds a NUL byte (no text file does).
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, const std::vector<std::string>& locales);

// The arguments of an "Exec=" value: double-quoted arguments unquoted (\" \` \$ \\ inside), field
// codes (%f %F %u %U %i %c %k and the deprecated ones) dropped, "%%" read as "%". Empty when a
// quote is left open or the value holds a NUL byte.
std::vector<std::string> execArguments(std::string_view exec);

// What an entry runs, after the launch helpers in front of it.
struct LaunchTarget {
    std::string program;    // the first real argument: a bare name or a path; empty when none
    std::string flatpakID;  // "flatpak run [options] <id>"
    std::string snapName;   // "snap run <name>" or "/snap/bin/<name>[.<app>]"
};
LaunchTarget launchTarget(const std::vector<std::string>& arguments);

// `program` found the way a shell finds it: a path containing "/" as it is (when absolute), a
// bare name in each folder of `path` (the PATH value) that holds an executable regular file by
// that name. nullopt when none.
std::optional<std::string> resolveProgram(const std::string& program, std::string_view path);

// The launcher's applications folders from the environment, best first.
std::vector<std::string> applicationFolders();

// The running desktop's names from XDG_CURRENT_DESKTOP ("ubuntu:GNOME" is two), in order; empty
// when unset.
std::vector<std::string> currentDesktops();

// Whether the launcher of `desktops` shows the entry by its OnlyShowIn/NotShowIn lists: not when a
// desktop is in NotShowIn, and with OnlyShowIn only when one of them is in it (so never without a
// known desktop), as GLib's launcher decides.
bool shownOnDesktops(const DesktopEntry& entry, const std::vector<std::string>& desktops);

// Every entry of one applications folder that reads as an entry (of any type, shown or not), with
// its id and file, ordered by id.
std::vector<DesktopEntry> desktopEntriesIn(const std::string& folder, const std::vector<std::string>& locales);

// Every application entry of `folders` (best first) that the launcher of `desktops` shows:
// "Type=Application", neither "NoDisplay" nor "Hidden", shown on those desktops
// (shownOnDesktops), and a "TryExec" that resolves (through `path`) when given. One per id, the
// first folder's file winning; ordered by id.
std::vector<DesktopEntry> visibleDesktopEntries(const std::vector<std::string>& folders, std::string_view path,
                                                const std::vector<std::string>& locales,
                                                const std::vector<std::string>& desktops);

}  // namespace quillmoor::platform
