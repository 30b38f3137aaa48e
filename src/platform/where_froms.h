// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a downloaded file came from, as browsers record it on Linux: the freedesktop.org extended
// attributes "user.xdg.origin.url" (the URL of the file itself) and "user.xdg.referrer.url" (the
// page it was fetched from). Attributes are read from the path itself, never through a symbolic
// link. Thread-safe; reads nothing but the attributes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor::platform {

inline constexpr const char* originURLAttribute = "user.xdg.origin.url";
inline constexpr const char* referrerURLAttribute = "user.xdg.referrer.url";
inline constexpr std::size_t whereFromMaxBytes = 65'535;

// The origin URL then the referrer URL, each when present, readable, 1 to `maxBytes` bytes long,
// valid UTF-8 and free of NUL bytes (trailing NULs that some writers add are dropped). Empty when
// neither qualifies.
std::vector<std::string> readWhereFroms(const std::string& path, std::size_t maxBytes = whereFromMaxBytes);

// One attribute of `path` (lgetxattr): nullopt when missing, unreadable, shorter than 1 byte,
// longer than `maxBytes`, or changed between asking its size and reading it.
std::optional<std::string> readAttribute(const std::string& path, const char* name, std::size_t maxBytes);

}  // namespace quillmoor::platform
