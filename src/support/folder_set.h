// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Folders looked up by what lies inside them. Whether a path is one of the folders or inside one
// costs a look-up per component of the path, not a comparison per folder, so matching many paths
// against many folders stays fast.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

class FolderSet {
public:
    explicit FolderSet(const std::vector<std::string>& folders);

    // Whether `path` is one of the folders or lies inside one, comparing whole components as
    // `relativePath` does ("/home/ab" is not inside "/home/a"; trailing slashes do not count).
    [[nodiscard]] bool covers(std::string_view path) const;

private:
    std::set<std::string, std::less<>> folders_;
};

}  // namespace quillmoor
