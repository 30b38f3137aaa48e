// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// By-products of a scan that screens show without walking the disk again: the size tree of
// folders of at least 1 MiB, the largest files, totals per file kind of the user's own files,
// the size and number of code projects, and the folders that hold AppImages. Carried by the walker's finished event and
// stored in the scan cache.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/date.h"
#include "support/enum_names.h"
#include "support/json.h"

namespace quillmoor {

enum class FileKind { video, image, audio, archive, installer, document, other };
template <>
struct EnumNames<FileKind> {
    static constexpr std::array<std::string_view, 7> names{"video",     "image",    "audio", "archive",
                                                           "installer", "document", "other"};
};
inline constexpr std::array<FileKind, 7> allFileKinds{FileKind::video,   FileKind::image,     FileKind::audio,
                                                      FileKind::archive, FileKind::installer, FileKind::document,
                                                      FileKind::other};

// The kind of a file name, byte-wise, without allocating: "Install macOS*.app" is an installer;
// otherwise the extension after the last "." (1 to 8 bytes, ASCII lower-cased) is looked up in the
// extension table; everything else is `other`.
FileKind fileKindOf(std::string_view name);

struct BigFile {
    std::string path;
    std::int64_t bytes = 0;
    Date modified;
    FileKind kind = FileKind::other;
    bool operator==(const BigFile&) const = default;
};

struct KindTotal {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::optional<BigFile> largest;  // the first reached among equals
    bool operator==(const KindTotal&) const = default;
};

struct SizeNode {
    static constexpr int maxDepth = 6;  // the root is depth 0

    std::string path;
    std::int64_t bytes = 0;
    std::vector<SizeNode> children;  // largest first, equal sizes by path
    bool operator==(const SizeNode&) const = default;
};

struct ScanExtras {
    SizeNode tree;
    std::vector<BigFile> topFiles;        // at most 1000 files of at least 100 MiB, largest first
    std::map<FileKind, KindTotal> kinds;  // kinds with nothing counted are absent
    std::int64_t codeProjects = 0;
    std::int64_t codeProjectCount = 0;
    // The whole size of each folder the walk was asked to claim for other storage categories
    // (root-relative path -> bytes), whatever its size; folders the walk did not meet are absent.
    // The size tree alone drops folders below 1 MiB.
    std::map<std::string, std::int64_t> claimed;
    // The folders holding a file named "*.AppImage" (any case) that the walk met, sorted: places
    // where the user keeps programs, so where copies of an app are looked for.
    std::vector<std::string> appImageFolders;
    bool operator==(const ScanExtras&) const = default;
};

inline constexpr std::int64_t sizeTreeThreshold = 1'048'576;   // 1 MiB
inline constexpr std::int64_t topFileThreshold = 104'857'600;  // 100 MiB
inline constexpr std::size_t topFileLimit = 1000;

Json toJson(const BigFile& file);
Json toJson(const KindTotal& total);
Json toJson(const SizeNode& node);
// "kinds" is written as a flat array alternating a kind's name and its KindTotal object; "claimed"
// as an array of {"path", "bytes"} objects, "appImageFolders" as an array of paths (each absent in
// caches written before it, read as empty).
Json toJson(const ScanExtras& extras);

// Decoders throw DecodingError on a missing key, a wrong type, an unknown kind or an odd "kinds" array.
BigFile bigFileFromJson(const Json& value);
KindTotal kindTotalFromJson(const Json& value);
SizeNode sizeNodeFromJson(const Json& value);
ScanExtras scanExtrasFromJson(const Json& value);

}  // namespace quillmoor
