// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small shallow folder reads shared by the app readers. Thread-safe.

#include <optional>
#include <string>
#include <vector>

namespace quillmoor::platform {

// The names of a folder's entries, hidden ones included and "." and ".." left out, in the order
// the folder lists them; empty when it cannot be listed.
std::vector<std::string> entryNames(const std::string& folder);

// The same names in byte order.
std::vector<std::string> sortedEntryNames(const std::string& folder);

// A folder's entries by kind: the names of its folders (not links to them) and how many other
// entries (files, links, the rest) it holds; none when it cannot be listed, or its listing fails
// part way (a partial listing is never told as the whole).
struct FolderEntries {
    std::vector<std::string> folders;
    int others = 0;
};
std::optional<FolderEntries> folderEntries(const std::string& folder);

// True when `path` is a folder itself, not a symbolic link to one.
bool isRealFolder(const std::string& path);

}  // namespace quillmoor::platform
