// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/folder_set.h"

#include "support/path_text.h"

namespace quillmoor {

namespace {

// Stops at one character, so "/" survives while "/home/a//" becomes "/home/a"; an empty path stays
// empty.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

FolderSet::FolderSet(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) folders_.emplace(withoutTrailingSlashes(folder));
}

bool FolderSet::covers(std::string_view path) const {
    // For "/home/a/b/" this looks up "/home/a/b", "/home/a", "/home" and "/", nearest first.
    for (path = withoutTrailingSlashes(path); !path.empty(); path = parentPath(path)) {
        if (folders_.contains(path)) return true;
        // Ends the walk at the root, whatever parentPath gives for it.
        if (path == "/") break;
    }
    return false;
}

}  // namespace quillmoor
