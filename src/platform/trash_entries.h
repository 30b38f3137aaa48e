// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What lies in a freedesktop.org Trash folder, read from its "info" files. The Trash renames an
// item whose name is already taken ("Notes.app" may lie there as "Notes.2.app"), so an item's name
// before it was trashed comes from the last component of the "Path=" of its ".trashinfo".
// Malformed info files and items without their file are skipped. Thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

struct TrashedItem {
    std::string originalName;  // last component of the item's path before it was trashed (bytes)
    std::string path;          // the item in "files"
    std::int64_t changed = 0;  // its status change time, whole Unix seconds
};

// The items of the Trash folder `trash` (holding "files" and "info"), in byte order of their
// names in the Trash.
std::vector<TrashedItem> trashedItems(const std::string& trash);

// A ".trashinfo" "Path=" value with its %XX escapes decoded; nullopt when an escape is malformed
// or decodes to a NUL byte.
std::optional<std::string> decodeTrashPath(std::string_view encoded);

}  // namespace quillmoor::platform
