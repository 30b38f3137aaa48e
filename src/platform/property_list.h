// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Property lists (XML or binary) read through libplist and copied into a small owned tree, so
// that callers never touch libplist handles. Every reader is bounded: files are read only when
// they are regular files (never through a symbolic link) no larger than the caller's cap, and the
// tree is cut off as unreadable when it nests deeper than `maxDepth` or holds more than `maxNodes`
// values (or, in a binary list, expands to more than `plistMaxBytes` bytes of text and data).
// Thread-safe: plain functions over values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/atomic_file.h"

namespace quillmoor::platform {

struct PlistValue {
    enum class Kind { string, data, array, dictionary, other };

    Kind kind = Kind::other;
    std::string bytes;              // the text of a string (UTF-8) or the bytes of a data value
    std::vector<PlistValue> items;  // array elements, or dictionary values in stored order
    std::vector<std::string> keys;  // dictionary keys, parallel to `items`

    // The dictionary value for `key`, or nullptr (also for values that are not dictionaries).
    const PlistValue* value(std::string_view key) const;
    // The text of the dictionary value for `key` when it is a string.
    std::optional<std::string> string(std::string_view key) const;
};

inline constexpr std::size_t plistMaxDepth = 128;
inline constexpr std::size_t plistMaxNodes = 1'000'000;
// Bytes of text and data a binary list may expand to once shared values are copied per reference.
inline constexpr std::size_t plistMaxBytes = 64u << 20;

// Parses a property list in any format libplist reads; nullopt when the bytes are not one, or
// when the value exceeds the depth or node limits.
std::optional<PlistValue> parsePropertyList(std::string_view bytes);

// readSmallFile (support/atomic_file.h, no final link followed) then parsePropertyList; every property list we read
// goes through here or parsePropertyList, never to libplist directly.
std::optional<PlistValue> readPropertyListFile(const std::string& path, std::size_t maxBytes);
std::optional<PlistValue> readPropertyListAt(int folderFd, const std::string& name, std::size_t maxBytes);

}  // namespace quillmoor::platform
