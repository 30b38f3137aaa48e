// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The XDG user folders ("Desktop", "Documents", "Downloads", ...) as the desktop names them in
// "user-dirs.dirs", which localised systems fill with translated folder names.

#include <map>
#include <string>
#include <string_view>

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

}  // namespace quillmoor::platform
