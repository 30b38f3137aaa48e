// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The last storage measurement of the startup volume: seven categories that account for the used
// and the free space, and the pieces that make up System Data. A plain value; it travels in the
// scan cache ("storage") and its categories feed the storage history. Building and refreshing a
// snapshot is the storage model's work; this file holds the value, its equality and its JSON form.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "support/enum_names.h"
#include "support/json.h"

namespace quillmoor {

// Declaration order is the order of every snapshot's `categories` list. `system` is the operating
// system's own files (/usr, /boot); snapshots store it under the name "macOS", as they always have.
enum class CategoryID { documents, applications, systemData, system, developer, otherUsers, free };
template <>
struct EnumNames<CategoryID> {
    static constexpr std::array<std::string_view, 7> names{"documents", "applications", "systemData", "macOS",
                                                           "developer", "otherUsers",   "free"};
};
inline constexpr std::array<CategoryID, 7> allCategoryIDs{
    CategoryID::documents, CategoryID::applications, CategoryID::systemData, CategoryID::system,
    CategoryID::developer, CategoryID::otherUsers,   CategoryID::free};

// Declaration order is the order of every snapshot's `pieces` list (`unexplained` last).
// `reserved` is the blocks the file system keeps free for the system (ext4's root reserve): counted
// as used by the volume's totals, but in no folder. Snapshots stored before it lack that piece.
enum class PieceID { dockerVMs, simulators, wallpapers, caches, mailMessages, logsBackups, reserved, unexplained };
template <>
struct EnumNames<PieceID> {
    static constexpr std::array<std::string_view, 8> names{"dockerVMs",    "simulators",  "wallpapers", "caches",
                                                           "mailMessages", "logsBackups", "reserved",   "unexplained"};
};
inline constexpr std::array<PieceID, 8> allPieceIDs{PieceID::dockerVMs, PieceID::simulators,   PieceID::wallpapers,
                                                    PieceID::caches,    PieceID::mailMessages, PieceID::logsBackups,
                                                    PieceID::reserved,  PieceID::unexplained};

struct CategoryTotal {
    CategoryID id = CategoryID::documents;
    std::int64_t bytes = 0;
    bool operator==(const CategoryTotal&) const = default;
};

struct SystemPiece {
    PieceID id = PieceID::dockerVMs;
    std::optional<std::int64_t> bytes;  // absent when the piece could not be measured
    bool needsAccess = false;           // measuring it needs access the app does not have
    bool operator==(const SystemPiece&) const = default;
};

struct StorageSnapshot {
    std::int64_t total = 0;  // capacity of the volume
    std::int64_t used = 0;
    std::vector<CategoryTotal> categories;  // in CategoryID order
    std::vector<SystemPiece> pieces;        // measured pieces in PieceID order, then `unexplained`
    std::int64_t localSnapshots = 0;
    std::optional<bool> otherUsersUnread;  // absent only in a stored snapshot written without it
    bool appDataUnread = false;
    bool operator==(const StorageSnapshot&) const = default;
};

// JSON members are named after the fields, in field order; absent optionals are left out.
Json toJson(const CategoryTotal& total);
Json toJson(const SystemPiece& piece);
Json toJson(const StorageSnapshot& snapshot);
// Throw DecodingError on a missing required member, a wrong type or an unknown id.
CategoryTotal categoryTotalFromJson(const Json& value);
SystemPiece systemPieceFromJson(const Json& value);
StorageSnapshot storageSnapshotFromJson(const Json& value);

// A map keyed by CategoryID as a JSON object whose member names are the case names (in case
// order). Reading throws DecodingError on a member name that is no case or a non-integer value.
Json toJson(const std::map<CategoryID, std::int64_t>& bytesByCategory);
std::map<CategoryID, std::int64_t> categoryBytesFromJson(const Json& value);

}  // namespace quillmoor
