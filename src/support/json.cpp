// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/json.h"

namespace quillmoor::json {

namespace {

// Not derived from Json::exception, so parse can catch it apart from syntax errors and report the
// depth limit.
struct TooDeep {};

}  // namespace

Json parse(std::string_view text) {
    // The cap applies while parsing: copying or comparing a value recurses once per level, so a
    // document nested thousands deep would overflow the stack long before any caller could look.
    const Json::parser_callback_t capDepth = [](int depth, Json::parse_event_t event, Json&) {
        // The outermost container starts at depth 0, so 256 nested levels pass and the 257th start
        // throws. Only starts are checked, because a plain value inside the 256th level is also
        // reported at depth 256.
        if (depth >= maxDepth &&
            (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)) {
            throw TooDeep{};
        }
        // Returning false would drop the value from the result without an error.
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), capDepth);
    } catch (const TooDeep&) {
        throw DecodingError("The data is nested more than " + std::to_string(maxDepth) + " levels deep.");
    } catch (const Json::exception& e) {
        throw DecodingError(std::string("The data isn't valid JSON: ") + e.what());
    }
}

std::string dump(const Json& value) {
    // Invalid UTF-8 makes this throw nlohmann's type_error, which is not a DecodingError.
    return value.dump();
}

const Json& require(const Json& object, const char* key) {
    if (!object.is_object()) throw DecodingError(std::string("Expected an object holding \"") + key + "\".");
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError(std::string("No value associated with key \"") + key + "\".");
    // The reference points into the object, so it must not outlive it. A null member counts as
    // present here, unlike in optional.
    return *it;
}

const Json* optional(const Json& object, const char* key) {
    if (!object.is_object()) throw DecodingError(std::string("Expected an object holding \"") + key + "\".");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Returns the error instead of throwing it, so the throw stays visible in each reader.
static DecodingError mismatch(const char* what, const char* expected) {
    return DecodingError(std::string("Expected to decode ") + expected + " for \"" + what + "\".");
}

std::string asString(const Json& value, const char* what) {
    if (!value.is_string()) throw mismatch(what, "a string");
    return value.get<std::string>();
}

std::int64_t asInt64(const Json& value, const char* what) {
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, and these count as integers too.
        // Without this check 9223372036854775808 would come out negative.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            throw mismatch(what, "a signed 64-bit integer");
        }
        return value.get<std::int64_t>();
    }
    throw mismatch(what, "an integer");
}

std::uint64_t asUInt64(const Json& value, const char* what) {
    // Parsed 5 passes and -1 fails; a value built in code from a signed int is refused even when
    // positive.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    throw mismatch(what, "an unsigned integer");
}

double asDouble(const Json& value, const char* what) {
    // Integers are accepted too: 3 reads as 3.0, and beyond 2^53 the result may be rounded.
    if (!value.is_number()) throw mismatch(what, "a number");
    return value.get<double>();
}

bool asBool(const Json& value, const char* what) {
    if (!value.is_boolean()) throw mismatch(what, "a Boolean");
    return value.get<bool>();
}

}  // namespace quillmoor::json
