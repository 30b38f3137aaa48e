// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// DocumentsBreakdown explains the Documents category as a few rows (videos, installers, archives,
// images, code projects, hidden folders of the home folder, everything else) and lists the large
// files of one row. Pure functions over the last scan's extras; no file access, any thread.
//
// On a Linux home many hidden folders hold what other categories count (".cache", ".local/share",
// ".cargo", ...); the hidden-folders row counts only what is left of them for Documents.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/scan_extras.h"

namespace quillmoor {

class DocumentsBreakdown {
public:
    struct Group {
        enum class Type { kind, codeProjects, hiddenFolders, everythingElse };
        Type type = Type::everythingElse;
        FileKind kind = FileKind::other;  // only for Type::kind

        static Group ofKind(FileKind k) { return {Type::kind, k}; }
        static Group codeProjects() { return {Type::codeProjects}; }
        static Group hiddenFolders() { return {Type::hiddenFolders}; }
        static Group everythingElse() { return {Type::everythingElse}; }
        bool operator==(const Group& other) const {
            return type == other.type && (type != Type::kind || kind == other.kind);
        }
    };

    struct Row {
        Group group;
        std::int64_t bytes = 0;
        std::int64_t count = 0;  // files, code projects or hidden folders
        std::optional<BigFile> largest;
        std::vector<std::string> names;  // hidden folders: the three largest
        bool operator==(const Row&) const = default;
    };

    // The kinds with a row of their own, in this order.
    static constexpr std::array<FileKind, 4> ownRows{FileKind::video, FileKind::installer, FileKind::archive,
                                                     FileKind::image};

    // Rows with bytes above 0, largest first (equal sizes in the order video, installer, archive,
    // image, code projects, hidden folders), then "everything else" (what `documents` leaves, when
    // at least 1 byte). `homeTrash` is the home Trash relative to the tree's root ("" when
    // outside); absent: the platform's.
    static std::vector<Row> rows(std::int64_t documents, const ScanExtras& extras,
                                 std::optional<std::string_view> homeTrash = std::nullopt);

    // The top files of a row's kinds that lie in the user's own folders below `home` (not in
    // "Library", "Applications", "Parallels", a hidden folder, or a folder another category
    // claims), in `topFiles` order. Empty for code projects and hidden folders.
    static std::vector<BigFile> files(const Group& group, const std::vector<BigFile>& topFiles, std::string_view home,
                                      std::optional<std::string_view> homeTrash = std::nullopt);
};

}  // namespace quillmoor
