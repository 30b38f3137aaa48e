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

// The folders of the home that hold single programs of many apps: the home itself,
// "~/Applications", "~/bin" and "~/.local/bin", in that order. `home` without a trailing "/".
std::vector<std::string> homeProgramFolders(const std::string& home);

struct InstallCandidate {
    std::string program;              // absolute path of the program the entry runs, inside `home`
    std::string home;                 // the home folder, without a trailing "/"
    std::vector<std::string> names;   // the app's name, then its desktop id
    std::vector<std::string> others;  // the programs of every other launcher app
    std::set<std::string> userDirs;   // the XDG user folders (Desktop, Documents, ...)
};

std::optional<std::string> ownInstallFolder(const InstallCandidate& candidate);

// What uninstalling may take of the app, when the program is never half an install:
//   - ownFolder: ownInstallFolder() found the app's own folder;
//   - program:   the program is the whole app: a single file in a folder shared with other
//                programs (the home, "~/bin", "~/.local/bin", "~/Applications", a toolchain's
//                "bin" such as "~/.cargo/bin"), or in a plain folder of files not named after it
//                ("~/scripts");
//   - partOf:    the program is part of a larger install that is not plainly the app's own: a
//                folder holding it in "bin/", a folder named after the app (its name, ignoring
//                case and punctuation, starts with the program's name less any extension or the
//                app's name: "idea-IC-2024.1" for "idea.sh"), or an app folder of a tool that manages installs
//                (JetBrains Toolbox's
//                ".../Toolbox/apps/<app>"). Nothing of it moves unless the user ticks it, and it
//                is offered at all only when it lies directly in the home folder, is named after
//                the app and passes ownInstallFolder()'s other checks.
enum class InstallKind { program, ownFolder, partOf };
struct InstallPlace {
    InstallKind kind = InstallKind::program;
    std::string folder;    // ownFolder: the app's folder; partOf: the install holding the program
    std::string manager;   // partOf: the tool that manages that install ("JetBrains Toolbox"), if any
    bool offered = false;  // partOf: the folder may be offered, unticked
    bool operator==(const InstallPlace&) const = default;
};
InstallPlace installPlace(const InstallCandidate& candidate);

}  // namespace quillmoor::platform
