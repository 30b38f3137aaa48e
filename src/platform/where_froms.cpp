// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/where_froms.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include "support/path_text.h"

namespace quillmoor::platform {

// Reads download-origin attributes by asking for an attribute's size, fetching exactly that many
// bytes, then keeping only values that pass as clean text.
std::optional<std::string> readAttribute(const std::string& path, const char* name, std::size_t maxBytes) {
    const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 1 || static_cast<std::size_t>(size) > maxBytes) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    // A value that grew in between makes this call fail, and one that shrank returns fewer bytes;
    // both differ from `size`.
    const ssize_t read = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (read != size) return std::nullopt;
    return value;
}

std::vector<std::string> readWhereFroms(const std::string& path, std::size_t maxBytes) {
    std::vector<std::string> urls;
    for (const char* name : {originURLAttribute, referrerURLAttribute}) {
        auto value = readAttribute(path, name, maxBytes);
        if (!value) continue;
        while (!value->empty() && value->back() == '\0') value->pop_back();
        // A value made only of NULs is empty by now; a NUL still found lies inside the text.
        if (value->empty() || value->find('\0') != std::string::npos || !isValidUtf8(*value)) continue;
        urls.push_back(std::move(*value));
    }
    return urls;
}

}  // namespace quillmoor::platform
