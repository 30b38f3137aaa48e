// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Paths are bytes. Linux file names need not be UTF-8, so a path is kept as the exact bytes the
// kernel gave us, from the walk to the cleaner, and is only turned into text for display.
//
// Storing a path in JSON (which must be UTF-8) uses one documented escape:
//   - a path that is valid UTF-8 and holds no NUL byte is stored as the plain JSON string;
//   - any other path is stored as a NUL character (JSON "\u0000") followed by the path with
//     every byte that is not part of valid UTF-8, every NUL and every '%' written as "%XX"
//     (upper-case hex).
// No real path contains NUL, so the leading NUL marks the escaped form unambiguously and the
// mapping is lossless in both directions.

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quillmoor {

bool isValidUtf8(std::string_view bytes);
// The value of one hex digit, either case ('b' and 'B' give 11), or -1 when `c` is none.
int hexValue(char c);

Json pathToJson(std::string_view path);
// Reads a path written by pathToJson; throws DecodingError when `value` is not a string.
std::string pathFromJson(const Json& value, const char* what);
inline std::string pathAt(const Json& object, const char* key) {
    return pathFromJson(json::require(object, key), key);
}

// Text for the screen: the bytes as `shownName` (shown_text.h) shows them, bad UTF-8 as U+FFFD.
QString displayText(std::string_view bytes);
// Bytes of a text that came from the user or from Qt.
std::string pathBytes(const QString& text);

// Splits at "/" dropping empty pieces ("a//b/" gives a, b). The views point into `path`.
std::vector<std::string_view> pathComponents(std::string_view path);

// The path with ".", repeated and trailing slashes removed and each ".." taking off the component
// before it, lexically (links are not resolved): "/a/./b//../c/" gives "/a/c". A ".." at the top of
// an absolute path stays at "/"; a relative path stays relative and keeps its leading "..".
std::string standardizedPath(std::string_view path);

// The last component of a path ("" for "/" or ""); trailing slashes are ignored.
std::string_view lastComponent(std::string_view path);

// ASCII lowercase, byte for byte: bytes that are not ASCII letters (and names that are not UTF-8)
// stay as they are.
std::string asciiLower(std::string_view text);
// True when the two are equal once ASCII letters are folded to lowercase (no locale involved).
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
// True for "", "." and "..": names that are no entry of their own in a folder.
bool isDotName(std::string_view name);
// The path without its last component ("/" for a top-level path, "" for a bare name).
std::string_view parentPath(std::string_view path);
// `base` + "/" + `name`, without doubling a slash.
std::string joinPath(std::string_view base, std::string_view name);

// The part of `path` below `root` ("" for root itself), or nullopt when `path` is not inside root.
// Compares whole components: "/home/ab" is not inside "/home/a".
std::optional<std::string> relativePath(std::string_view path, std::string_view root);

// Whether `path` is `folder` or lies inside it, comparing whole components ("a/bc" is not inside
// "a/b"); no slashes are trimmed. Does not allocate.
constexpr bool isWithin(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// "~/x" for a path inside `home`, "~" for home itself, otherwise the path unchanged.
std::string tildePath(std::string_view path, std::string_view home);

}  // namespace quillmoor
