// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a program installed by hand inside the home folder lives in a folder of its own, so
// that uninstalling the app may take the whole folder rather than the program alone.
//
// The folder is the program's own folder, or its parent when that is "bin". It counts as the
// app's own install only when all of these hold:
//   - it lies at least two levels below the home folder (never the home or "~/scripts");
//   - it is named after the app: its name, ignoring case and punctuation, is the program's name
//     (less any extension), the app's name or its desktop id (or the id's last dotted part),
//     optionally followed by a version ("foo-1.2", "Foo v3");
//   - no folder from it up to the home is a toolchain's or package manager's ("~/.cargo",
//     "~/go", "~/.nvm", JetBrains Toolbox's, ...), one of the home's shared folders
//     ("~/.local/bin", "~/.config", the XDG user folders) or a version-control checkout (holds
//     ".git", ".hg", ".svn" or ".bzr");
//   - no other launcher app's program lies inside it.
// Otherwise nothing: the caller offers the program alone. Thread-safe: a plain function that
// only checks for the checkout markers on disk (never following a link).

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmoor::platform {

struct InstallCandidate {
    std::string program;              // absolute path of the program the entry runs, inside `home`
    std::string home;                 // the home folder, without a trailing "/"
    std::vector<std::string> names;   // the app's name, its desktop id
    std::vector<std::string> others;  // the programs of every other launcher app
    std::set<std::string> userDirs;   // the XDG user folders (Desktop, Documents, ...)
};

std::optional<std::string> ownInstallFolder(const InstallCandidate& candidate);

}  // namespace quillmoor::platform
