// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Containment of paths by whole components, without touching the file system.

#include <string_view>

namespace quillmoor {

// True when `path` lies strictly inside `folder`: it begins with the folder followed by "/".
// "/a/bc" is not below "/a/b", and "/a/b" is not below itself. Below "" lies every absolute path.
constexpr bool isBelow(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace quillmoor
