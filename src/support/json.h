// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// JSON glue shared by every stored or exchanged format.
//
// We use nlohmann's ordered_json so that objects keep the key order the formats give (rules,
// findings and caches are written key by key in a fixed order). Decoding helpers check the JSON
// type strictly (an integer field does not accept 1.5 or "1") and report failures as
// DecodingError, so callers catch one exception type for "this document does not decode".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmoor {

using Json = nlohmann::ordered_json;

// A document or value that does not have the expected shape: a missing key, a wrong type, an
// unknown enumeration string, or text that is not JSON at all.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Arrays and objects nested deeper than this are refused while parsing.
inline constexpr int maxDepth = 256;

// Parses text; throws DecodingError for anything that is not one complete JSON value, or that
// nests deeper than maxDepth.
Json parse(std::string_view text);

// Serialises compactly. Strings must be valid UTF-8 (paths go through pathToJson first).
std::string dump(const Json& value);

// The member `key` of `object`; throws DecodingError when `object` is not an object or lacks it.
const Json& require(const Json& object, const char* key);
// The member or nullptr when absent or null.
const Json* optional(const Json& object, const char* key);

// Strict scalar readers; each throws DecodingError naming `what` on a type mismatch.
std::string asString(const Json& value, const char* what);
std::int64_t asInt64(const Json& value, const char* what);
std::uint64_t asUInt64(const Json& value, const char* what);
double asDouble(const Json& value, const char* what);
bool asBool(const Json& value, const char* what);

// Shorthands: read a required member.
inline std::string stringAt(const Json& o, const char* key) {
    return asString(require(o, key), key);
}
inline std::int64_t int64At(const Json& o, const char* key) {
    return asInt64(require(o, key), key);
}
inline std::uint64_t uint64At(const Json& o, const char* key) {
    return asUInt64(require(o, key), key);
}
inline double doubleAt(const Json& o, const char* key) {
    return asDouble(require(o, key), key);
}
inline bool boolAt(const Json& o, const char* key) {
    return asBool(require(o, key), key);
}

}  // namespace json
}  // namespace quillmoor
