// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/storage_snapshot.h"

namespace quillmoor {

namespace {

// Turns snapshots, their category totals and pieces, and maps of bytes per category into JSON and
// back. A snapshot's lists are written and read element by element through the converters of their
// parts. Reading ends at the first bad value with an exception, so a caller gets a whole value or
// none.
const Json& arrayAt(const Json& object, const char* key) {
    const Json& value = json::require(object, key);
    // Iterating a JSON object would visit its member values as if they were list entries, so the
    // type is settled before a caller loops.
    if (!value.is_array()) throw DecodingError(std::string("Expected to decode an array for \"") + key + "\".");
    return value;
}

}  // namespace

Json toJson(const CategoryTotal& total) {
    Json out = Json::object();
    out["id"] = enumToJson(total.id);
    out["bytes"] = total.bytes;
    return out;
}

Json toJson(const SystemPiece& piece) {
    Json out = Json::object();
    out["id"] = enumToJson(piece.id);
    // A measured zero is written as 0 and an unmeasured piece gets no member, so reading can tell
    // the two apart.
    if (piece.bytes) out["bytes"] = *piece.bytes;
    out["needsAccess"] = piece.needsAccess;
    return out;
}

Json toJson(const StorageSnapshot& s) {
    Json out = Json::object();
    out["total"] = s.total;
    out["used"] = s.used;
    Json categories = Json::array();
    for (const auto& c : s.categories) categories.push_back(toJson(c));
    out["categories"] = std::move(categories);
    Json pieces = Json::array();
    for (const auto& p : s.pieces) pieces.push_back(toJson(p));
    out["pieces"] = std::move(pieces);
    out["localSnapshots"] = s.localSnapshots;
    // Leaving it out when unset keeps three states through a round trip: true, false and not
    // recorded.
    if (s.otherUsersUnread) out["otherUsersUnread"] = *s.otherUsersUnread;
    out["appDataUnread"] = s.appDataUnread;
    return out;
}

CategoryTotal categoryTotalFromJson(const Json& value) {
    return {enumFromJson<CategoryID>(json::require(value, "id"), "id"), json::int64At(value, "bytes")};
}

SystemPiece systemPieceFromJson(const Json& value) {
    SystemPiece piece;
    piece.id = enumFromJson<PieceID>(json::require(value, "id"), "id");
    if (const Json* bytes = json::optional(value, "bytes")) piece.bytes = json::asInt64(*bytes, "bytes");
    piece.needsAccess = json::boolAt(value, "needsAccess");
    return piece;
}

StorageSnapshot storageSnapshotFromJson(const Json& value) {
    StorageSnapshot s;
    s.total = json::int64At(value, "total");
    s.used = json::int64At(value, "used");
    // Both lists keep the order of their arrays and may be of any length, so a snapshot stored
    // with fewer pieces still loads.
    for (const Json& c : arrayAt(value, "categories")) s.categories.push_back(categoryTotalFromJson(c));
    for (const Json& p : arrayAt(value, "pieces")) s.pieces.push_back(systemPieceFromJson(p));
    s.localSnapshots = json::int64At(value, "localSnapshots");
    if (const Json* unread = json::optional(value, "otherUsersUnread")) {
        s.otherUsersUnread = json::asBool(*unread, "otherUsersUnread");
    }
    s.appDataUnread = json::boolAt(value, "appDataUnread");
    return s;
}

Json toJson(const std::map<CategoryID, std::int64_t>& bytesByCategory) {
    Json out = Json::object();
    for (const auto& [id, bytes] : bytesByCategory) out[std::string(toString(id))] = bytes;
    return out;
}

std::map<CategoryID, std::int64_t> categoryBytesFromJson(const Json& value) {
    // Without this check an empty array would loop zero times and pass as an empty map.
    if (!value.is_object()) throw DecodingError("Expected to decode an object of category totals.");
    std::map<CategoryID, std::int64_t> out;
    for (const auto& [name, bytes] : value.items()) {
        const auto id = enumFromString<CategoryID>(name);
        if (!id) throw DecodingError("Cannot initialize CategoryID from invalid value \"" + name + "\".");
        out[*id] = json::asInt64(bytes, "categories");
    }
    return out;
}

}  // namespace quillmoor
