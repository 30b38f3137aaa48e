// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/store/scan_cache.h"

#include <cerrno>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "support/atomic_file.h"
#include "support/error_text.h"
#include "support/json_dom.h"
#include "support/log.h"
#include "support/parallel_for.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Larger than any cache a real home folder produces, small enough to refuse a runaway file.
constexpr std::int64_t maxCacheBytes = std::int64_t{1} << 30;

// Threads decoding the findings: at launch the window is built beside them.
constexpr std::size_t decodeWidth = 4;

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

// Loading is on the start-up path, so the document is parsed with simdjson and the bulk of it
// (finding items and the size tree) is decoded straight from that tree with the same strict rules
// as the JSON decoders of those types; the small rest goes through the shared decoders.
namespace dom = simdjson::dom;

const json::StrictReader reader("cache");

// Generic conversion for the small parts, which the shared decoders then check. Non-negative
// integers become unsigned, as the JSON library's own parser makes them.
Json toJsonValue(dom::element e) {
    switch (e.type()) {
        case dom::element_type::ARRAY: {
            Json out = Json::array();
            for (dom::element child : dom::array(e)) out.push_back(toJsonValue(child));
            return out;
        }
        case dom::element_type::OBJECT: {
            Json out = Json::object();
            for (dom::key_value_pair field : dom::object(e)) out[std::string(field.key)] = toJsonValue(field.value);
            return out;
        }
        case dom::element_type::INT64: {
            const std::int64_t v = std::int64_t(e);
            if (v >= 0) return static_cast<std::uint64_t>(v);
            return v;
        }
        case dom::element_type::UINT64:
            return std::uint64_t(e);
        case dom::element_type::DOUBLE:
            return double(e);
        case dom::element_type::STRING:
            return std::string(std::string_view(e));
        case dom::element_type::BOOL:
            return bool(e);
        case dom::element_type::NULL_VALUE:
            return nullptr;
    }
    return nullptr;
}

FindingItem findingItemOf(dom::element e) {
    const dom::object o = reader.objectOf(e, "items");
    FindingItem item;
    item.path = reader.pathOf(reader.member(o, "path"), "path");
    item.name = reader.pathOf(reader.member(o, "name"), "name");
    item.bytes = reader.int64Of(reader.member(o, "bytes"), "bytes");
    item.inode = reader.uint64Of(reader.member(o, "inode"), "inode");
    item.modified = Date::fromReference(reader.doubleOf(reader.member(o, "modified"), "modified"));
    item.isDirectory = reader.boolOf(reader.member(o, "isDirectory"), "isDirectory");
    if (const auto tag = reader.optionalMember(o, "tag")) item.tag = reader.pathOf(*tag, "tag");
    item.locked = reader.boolOf(reader.member(o, "locked"), "locked");
    item.defaultSelected = reader.boolOf(reader.member(o, "defaultSelected"), "defaultSelected");
    return item;
}

Finding findingOf(dom::element e) {
    const dom::object o = reader.objectOf(e, "findings");
    Rule rule = ruleFromJson(toJsonValue(reader.member(o, "rule")));
    const dom::array items = reader.arrayOf(reader.member(o, "items"), "items");
    std::vector<FindingItem> list;
    list.reserve(items.size());
    for (dom::element item : items) list.push_back(findingItemOf(item));
    return Finding::unsorted(std::move(rule), std::move(list));
}

SizeNode sizeNodeOf(dom::element e) {
    const dom::object o = reader.objectOf(e, "tree");
    SizeNode node;
    node.path = reader.pathOf(reader.member(o, "path"), "path");
    node.bytes = reader.int64Of(reader.member(o, "bytes"), "bytes");
    const dom::array children = reader.arrayOf(reader.member(o, "children"), "children");
    node.children.reserve(children.size());
    for (dom::element child : children) node.children.push_back(sizeNodeOf(child));
    return node;
}

ScanExtras extrasOf(dom::element e) {
    const dom::object o = reader.objectOf(e, "extras");
    const SizeNode tree = sizeNodeOf(reader.member(o, "tree"));
    // Everything but the tree goes through the shared decoder, with an empty stand-in tree.
    Json rest = Json::object();
    for (dom::key_value_pair field : o) {
        if (field.key != "tree") rest[std::string(field.key)] = toJsonValue(field.value);
    }
    rest["tree"] = toJson(SizeNode{});
    ScanExtras extras = scanExtrasFromJson(rest);
    extras.tree = tree;
    return extras;
}

template <typename T, typename Decode>
std::vector<T> listOf(dom::element e, const char* what, Decode decode) {
    const dom::array array = reader.arrayOf(e, what);
    std::vector<T> out;
    out.reserve(array.size());
    for (dom::element element : array) out.push_back(decode(element));
    return out;
}

// The findings are the bulk of a cache (tens of thousands of items): decoded a few at a time side
// by side, each thread allocating its items from its own heap.
std::vector<Finding> findingsOf(dom::element e) {
    const dom::array array = reader.arrayOf(e, "findings");
    std::vector<dom::element> elements;
    elements.reserve(array.size());
    for (dom::element element : array) elements.push_back(element);
    std::vector<Finding> out(elements.size());
    parallelFor(elements.size(), decodeWidth, [&](std::size_t i) { out[i] = findingOf(elements[i]); });
    return out;
}

ScanCacheContents decodePayload(dom::element root) {
    const dom::object payload = reader.objectOf(root, "payload");
    std::int64_t version = 1;
    if (const auto v = reader.optionalMember(payload, "version")) version = reader.int64Of(*v, "version");
    if (version != 1 && version != 3) throw DecodingError("Unsupported cache version " + std::to_string(version) + ".");

    ScanCacheContents c;
    c.findings = findingsOf(reader.member(payload, "findings"));
    c.summary = scanSummaryFromJson(toJsonValue(reader.member(payload, "summary")));
    c.disk = diskInfoFromJson(toJsonValue(reader.member(payload, "disk")));
    if (const auto extras = reader.optionalMember(payload, "extras")) c.extras = extrasOf(*extras);
    if (const auto storage = reader.optionalMember(payload, "storage")) {
        c.storage = storageSnapshotFromJson(toJsonValue(*storage));
    }
    if (const auto apps = reader.optionalMember(payload, "apps")) {
        c.apps = listOf<AppBundle>(*apps, "apps", [](dom::element a) { return appBundleFromJson(toJsonValue(a)); });
    }
    if (const auto growth = reader.optionalMember(payload, "growth")) c.growth = growthFromJson(toJsonValue(*growth));
    if (const auto inventory = reader.optionalMember(payload, "appInventory")) {
        c.appInventory =
            listOf<AppInfo>(*inventory, "appInventory", [](dom::element a) { return appInfoFromJson(toJsonValue(a)); });
    }
    if (const auto scanned = reader.optionalMember(payload, "scanned")) {
        c.scanned = Date::fromReference(reader.doubleOf(*scanned, "scanned"));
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

namespace {

// A view is parsed from a padded copy; a string read by readSmallFile in place.
template <typename Text>
std::optional<ScanCacheContents> decodeText(const Text& text) {
    try {
        dom::parser parser;
        return decodePayload(json::StrictReader::parse(parser, text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<ScanCacheContents> ScanCache::decode(std::string_view text) {
    return decodeText(text);
}

std::optional<ScanCacheContents> ScanCache::load() const {
    const auto bytes = readSmallFile(file_, maxCacheBytes);
    if (!bytes) {
        const int error = errno;
        if (error != ENOENT) qCWarning(logStore) << "Scan cache not read:" << errorText(error).c_str();
        return std::nullopt;
    }
    auto contents = decodeText(*bytes);
    if (!contents) qCWarning(logStore) << "Scan cache does not decode; the next scan replaces it";
    return contents;
}

void ScanCache::save(const ScanCacheContents& contents) const {
    std::string bytes;
    try {
        bytes = encode(contents);
    } catch (const std::exception& error) {
        qCWarning(logStore) << "Scan cache not saved:" << error.what();
        return;
    }
    std::string error;
    if (!writeFileAtomically(file_, bytes, &error)) qCWarning(logStore) << "Scan cache not saved:" << error.c_str();
}

}  // namespace quillmoor
