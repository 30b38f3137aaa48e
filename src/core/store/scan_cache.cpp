#include "core/store/scan_cache.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/support/atomic_file.h"

namespace quillmoor {

namespace {

// Larger than any cache a real home folder produces, small enough to refuse a runaway file.
constexpr std::int64_t maxCacheBytes = std::int64_t{1} << 30;

const Json& arrayAt(const Json& object, const char* key) {
    const Json& value = json::require(object, key);
    if (!value.is_array()) throw DecodingError(std::string("Expected to decode an array for \"") + key + "\".");
    return value;
}

template <typename T, typename Decode>
std::vector<T> listFromJson(const Json& array, Decode decode) {
    std::vector<T> out;
    out.reserve(array.size());
    for (const Json& element : array) out.push_back(decode(element));
    return out;
}

template <typename T>
Json listToJson(const std::vector<T>& list) {
    Json out = Json::array();
    for (const auto& element : list) out.push_back(toJson(element));
    return out;
}

// JSON has no form for NaN or infinity (they would be written as null and make the whole file
// unreadable), so a value holding one is refused before anything is written.
bool holdsNonFinite(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return !std::isfinite(value.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const Json& element : value) {
                if (holdsNonFinite(element)) return true;
            }
            return false;
        default:
            return false;
    }
}

ScanCacheContents decodePayload(const Json& payload) {
    std::int64_t version = 1;
    if (const Json* v = json::optional(payload, "version")) version = json::asInt64(*v, "version");
    if (version != 1 && version != 3) throw DecodingError("Unsupported cache version " + std::to_string(version) + ".");

    ScanCacheContents c;
    c.findings = listFromJson<Finding>(arrayAt(payload, "findings"), findingFromJson);
    c.summary = scanSummaryFromJson(json::require(payload, "summary"));
    c.disk = diskInfoFromJson(json::require(payload, "disk"));
    if (const Json* extras = json::optional(payload, "extras")) c.extras = scanExtrasFromJson(*extras);
    if (const Json* storage = json::optional(payload, "storage")) c.storage = storageSnapshotFromJson(*storage);
    if (const Json* apps = json::optional(payload, "apps")) {
        if (!apps->is_array()) throw DecodingError("Expected to decode an array for \"apps\".");
        c.apps = listFromJson<AppBundle>(*apps, appBundleFromJson);
    }
    if (const Json* growth = json::optional(payload, "growth")) c.growth = growthFromJson(*growth);
    if (const Json* inventory = json::optional(payload, "appInventory")) {
        if (!inventory->is_array()) throw DecodingError("Expected to decode an array for \"appInventory\".");
        c.appInventory = listFromJson<AppInfo>(*inventory, appInfoFromJson);
    }
    if (const Json* scanned = json::optional(payload, "scanned")) {
        c.scanned = Date::fromReference(json::asDouble(*scanned, "scanned"));
    }
    return c;
}

}  // namespace

std::string ScanCache::encode(const ScanCacheContents& c) {
    Json out = Json::object();
    out["version"] = writtenVersion;
    out["findings"] = listToJson(c.findings);
    out["summary"] = toJson(c.summary);
    out["disk"] = toJson(c.disk);
    if (c.extras) out["extras"] = toJson(*c.extras);
    if (c.storage) out["storage"] = toJson(*c.storage);
    out["apps"] = listToJson(c.apps);
    if (c.growth) out["growth"] = toJson(*c.growth);
    if (c.appInventory) out["appInventory"] = listToJson(*c.appInventory);
    if (c.scanned) out["scanned"] = c.scanned->sinceReference();
    if (holdsNonFinite(out)) throw std::domain_error("The scan cache holds a number JSON cannot represent.");
    return json::dump(out);
}

std::optional<ScanCacheContents> ScanCache::decode(std::string_view text) {
    try {
        return decodePayload(json::parse(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ScanCacheContents> ScanCache::load() const {
    const auto bytes = readSmallFile(file_, maxCacheBytes);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
}

void ScanCache::save(const ScanCacheContents& contents) const {
    std::string bytes;
    try {
        bytes = encode(contents);
    } catch (const std::exception&) {
        return;
    }
    writeFileAtomically(file_, bytes);
}

}  // namespace quillmoor
