// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The XDG user folders ("Desktop", "Documents", "Downloads", ...) as the desktop names them in
// "user-dirs.dirs", which localised systems fill with translated folder names.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

// The entries of a "user-dirs.dirs" text, keyed without the "XDG_" prefix and "_DIR" suffix
// ("DESKTOP", "DOWNLOAD", "VIDEOS", ...), each an absolute path without a trailing "/".
// The file is shell syntax but is never run through a shell: only the two forms the format allows
// are taken, "$HOME/..." (or "$HOME" alone) and an absolute "/..."; backslash escapes are undone;
// any other line is ignored.
std::map<std::string, std::string> parseUserDirs(std::string_view text, std::string_view home);

// The entries of "$XDG_CONFIG_HOME/user-dirs.dirs" (default "<home>/.config"); empty when the
// file is missing, unreadable or larger than 64 KiB.
std::map<std::string, std::string> readUserDirs(const std::string& home);

// One of the desktop's user folders: its key as in `parseUserDirs` and its absolute path.
struct UserFolder {
    std::string key;
    std::string path;
    bool operator==(const UserFolder&) const = default;
};

// The user folders named by `entries` (as `parseUserDirs` gives them), then for each of the eight
// standard keys its English-named folder in `home` ("Desktop", "Documents", "Downloads", "Music",
// "Pictures", "Videos", "Public", "Templates"), which is what a desktop without the file, or with
// a damaged one, uses: a translated or missing entry never leaves the English folder out. Reads
// no folder; the paths need not exist.
std::vector<UserFolder> userFolders(const std::map<std::string, std::string>& entries, const std::string& home);
// The same for the entries of `readUserDirs(home)`.
std::vector<UserFolder> userFolders(const std::string& home);

}  // namespace quillmoor::platform
