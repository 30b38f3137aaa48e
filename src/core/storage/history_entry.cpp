// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/history_entry.h"

#include "support/path_text.h"

namespace quillmoor {

namespace {

// Converts history entries and growth summaries to JSON and back. Each writer has a reader that
// asks for the same keys, so a key has to change in both. Paths and labels pass through the path
// helpers in both directions, also where they serve as object keys. The readers build their result
// from scratch and throw `DecodingError` when a map or list has the wrong JSON type.
Json bytesMapToJson(const std::map<std::string, std::int64_t>& map) {
    Json out = Json::object();
    for (const auto& [key, bytes] : map) out[pathToJson(key).get<std::string>()] = bytes;
    return out;
}

std::map<std::string, std::int64_t> bytesMapFromJson(const Json& value, const char* what) {
    if (!value.is_object()) throw DecodingError(std::string("Expected to decode an object for \"") + what + "\".");
    std::map<std::string, std::int64_t> out;
    // The key is wrapped as a JSON value because `pathFromJson` decodes values, undoing what
    // `pathToJson` did on writing. Should two keys decode to the same path, the later one wins.
    for (const auto& [key, bytes] : value.items()) out[pathFromJson(Json(key), what)] = json::asInt64(bytes, what);
    return out;
}

}  // namespace

Json toJson(const HistoryEntry& entry) {
    Json out = Json::object();
    // Stored as an offset from the reference date, which `Date::fromReference` turns back into a
    // date on reading.
    out["date"] = entry.date.sinceReference();
    out["categories"] = toJson(entry.categories);
    out["perRule"] = bytesMapToJson(entry.perRule);
    out["folders"] = bytesMapToJson(entry.folders);
    return out;
}

HistoryEntry historyEntryFromJson(const Json& value) {
    HistoryEntry entry;
    entry.date = Date::fromReference(json::doubleAt(value, "date"));
    entry.categories = categoryBytesFromJson(json::require(value, "categories"));
    entry.perRule = bytesMapFromJson(json::require(value, "perRule"), "perRule");
    entry.folders = bytesMapFromJson(json::require(value, "folders"), "folders");
    return entry;
}

Json toJson(const GrowthItem& item) {
    Json out = Json::object();
    out["label"] = pathToJson(item.label);
    out["delta"] = item.delta;
    return out;
}

GrowthItem growthItemFromJson(const Json& value) {
    return {pathAt(value, "label"), json::int64At(value, "delta")};
}

Json toJson(const Growth& growth) {
    Json out = Json::object();
    out["total"] = growth.total;
    Json top = Json::array();
    // An array keeps the items in their given order; nothing is sorted on writing or reading.
    for (const auto& item : growth.top) top.push_back(toJson(item));
    out["top"] = std::move(top);
    return out;
}

Growth growthFromJson(const Json& value) {
    Growth growth;
    growth.total = json::int64At(value, "total");
    const Json& top = json::require(value, "top");
    // An empty array passes and gives an empty `top`; a missing key is left to `json::require`.
    if (!top.is_array()) throw DecodingError("Expected to decode an array for \"top\".");
    for (const Json& item : top) growth.top.push_back(growthItemFromJson(item));
    return growth;
}

}  // namespace quillmoor
