// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/app_info.h"

#include <algorithm>

#include "core/scan/scan_types.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Adds up what an app and its data occupy, works out which caches can be cleared, and converts the
// records to and from JSON. An app's JSON nests its locations, so the AppInfo functions call the
// DataLocation ones in both directions. The writers leave out fields that hold their default and
// the readers put the default back, so a key added to one side needs its counterpart on the other.
std::int64_t sizeOf(const std::vector<DataLocation>& locations) {
    std::int64_t total = 0;
    for (const auto& location : locations) total = bytes::add(total, location.bytes.value_or(0));
    return total;
}

bool isAppleCache(std::string_view path) {
    constexpr std::string_view prefix = "com.apple.";
    const std::string_view name = lastComponent(path);
    // substr shortens itself for names below ten characters, so "com.apple" without the final dot
    // is compared as it is and does not match.
    return equalsIgnoringASCIICase(name.substr(0, prefix.size()), prefix);
}

}  // namespace

std::int64_t AppInfo::totalBytes() const {
    return bytes::add(bundle.bytes, sizeOf(data));
}

std::vector<DataLocation> AppInfo::clearableCaches() const {
    std::vector<DataLocation> out;
    for (const auto& location : data) {
        // The size plays no part here: a cache whose size is absent is returned too, and
        // clearableCachesBytes counts it as 0.
        if (location.kind == DataLocationKind::caches && !isAppleCache(location.path)) out.push_back(location);
    }
    return out;
}

std::int64_t AppInfo::clearableCachesBytes() const {
    std::int64_t total = 0;
    // The larger of the two deductions is taken, not their sum, because unremovableBytes already
    // covers the folders above what cannot be removed and would count the cache folder twice. With
    // 1,000,000 bytes, a folder entry of 4,096 and 200,000 unremovable, 800,000 remain; with
    // nothing unremovable, 995,904. The floor of 0 matters when the size is absent: 0 less 4,096
    // would otherwise lower the total of the other caches.
    for (const auto& location : clearableCaches())
        total =
            bytes::add(total, std::max<std::int64_t>(0, location.bytes.value_or(0) -
                                                            std::max(location.folderBytes, location.unremovableBytes)));
    return total;
}

Json toJson(const DataLocation& location) {
    Json out = Json::object();
    out["kind"] = enumToJson(location.kind);
    out["path"] = pathToJson(location.path);
    // An absent size is left out rather than written as 0, so that reading it back still tells
    // "not measured" from "empty".
    if (location.bytes) out["bytes"] = *location.bytes;
    if (!location.alsoUsedBy.empty()) {
        Json names = Json::array();
        for (const auto& name : location.alsoUsedBy) names.push_back(pathToJson(name));
        out["alsoUsedBy"] = std::move(names);
    }
    if (location.usedByCopy) out["usedByCopy"] = true;
    if (location.folderBytes != 0) out["folderBytes"] = location.folderBytes;
    if (location.unremovableBytes > 0) out["unremovableBytes"] = location.unremovableBytes;
    if (location.hold.cause != platform::HoldCause::none) out["hold"] = toJson(location.hold);
    return out;
}

Json toJson(const AppInfo& app) {
    Json out = Json::object();
    out["bundle"] = toJson(app.bundle);
    if (app.version) out["version"] = pathToJson(*app.version);
    out["isApple"] = app.isApple;
    Json data = Json::array();
    for (const auto& location : app.data) data.push_back(toJson(location));
    out["data"] = std::move(data);
    // Stored as the number that Date::fromReference takes when appInfoFromJson reads it.
    if (app.lastOpened) out["lastOpened"] = app.lastOpened->sinceReference();
    out["sharedID"] = app.sharedID;
    return out;
}

DataLocation dataLocationFromJson(const Json& value) {
    DataLocation location;
    location.kind = enumFromJson<DataLocationKind>(json::require(value, "kind"), "kind");
    location.path = pathAt(value, "path");
    if (const Json* bytes = json::optional(value, "bytes")) location.bytes = json::asInt64(*bytes, "bytes");
    if (const Json* names = json::optional(value, "alsoUsedBy")) {
        if (!names->is_array()) throw DecodingError("Expected to decode an array for \"alsoUsedBy\".");
        for (const Json& name : *names) location.alsoUsedBy.push_back(pathFromJson(name, "alsoUsedBy"));
    }
    // The key is looked up first, so boolAt is not asked for one that is missing; the flag then
    // reads as false.
    location.usedByCopy = json::optional(value, "usedByCopy") && json::boolAt(value, "usedByCopy");
    if (const Json* folder = json::optional(value, "folderBytes"))
        location.folderBytes = json::asInt64(*folder, "folderBytes");
    if (const Json* rest = json::optional(value, "unremovableBytes"))
        location.unremovableBytes = std::max<std::int64_t>(0, json::asInt64(*rest, "unremovableBytes"));
    if (const Json* hold = json::optional(value, "hold")) location.hold = holdFromJson(*hold);
    return location;
}

AppInfo appInfoFromJson(const Json& value) {
    AppInfo app;
    app.bundle = appBundleFromJson(json::require(value, "bundle"));
    if (const Json* version = json::optional(value, "version")) app.version = pathFromJson(*version, "version");
    app.isApple = json::boolAt(value, "isApple");
    const Json& data = json::require(value, "data");
    // An empty array is valid and means an app without data; another JSON type rejects the whole
    // app.
    if (!data.is_array()) throw DecodingError("Expected to decode an array for \"data\".");
    for (const Json& location : data) app.data.push_back(dataLocationFromJson(location));
    if (const Json* opened = json::optional(value, "lastOpened")) {
        app.lastOpened = Date::fromReference(json::asDouble(*opened, "lastOpened"));
    }
    if (const Json* shared = json::optional(value, "sharedID")) app.sharedID = json::asBool(*shared, "sharedID");
    return app;
}

}  // namespace quillmoor
