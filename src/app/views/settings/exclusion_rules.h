// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which picked folders may join the excluded-folders list. The home folder and every folder that
// holds it are refused (a scan that skips home finds nothing); folders inside home are accepted.
// Paths are compared as exact bytes after lexical standardising, and again after resolving links,
// so a home reached through a link ("/home" -> "/var/home") is refused under either name.
//
// Pure apart from the `realPath` function given in; the app passes one that asks the file system,
// so the whole check runs off the GUI thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::settings {

// "." and ".." resolved without touching the disk, repeated and trailing slashes dropped; "/" for
// the root and for a path that climbs above it. A relative path stays relative.
std::string standardizedPath(std::string_view path);

// The path with every link resolved, or nullopt when it cannot be resolved (it is gone, a folder
// on the way cannot be read).
using RealPath = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> fileSystemRealPath(const std::string& path);

struct ExclusionOutcome {
    std::vector<std::string> excluded;  // the current list followed by the new folders
    bool refused = false;               // some folder was home or held it
};

// `current` in its order, then each accepted pick not yet listed (exact comparison), in pick
// order. `homes`: the session's home and the user's home.
ExclusionOutcome addExclusions(const std::vector<std::string>& current, const std::vector<std::string>& picked,
                               const std::vector<std::string>& homes, const RealPath& realPath);

}  // namespace quillmoor::settings
