// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Strict reading of a simdjson document, for the large stored files read on the start-up path (the
// scan cache, the storage history): each accessor takes exactly the JSON type asked for, as the
// shared JSON decoders do, and throws DecodingError naming the value otherwise:
// "The <subject> value "<what>" is missing or of the wrong type."

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoor::json {

namespace dom = simdjson::dom;

class StrictReader {
public:
    explicit StrictReader(std::string subject) : subject_(std::move(subject)) {}

    // The root of `text`, parsed into `parser` (which owns it); throws DecodingError when `text`
    // is not JSON.
    static dom::element parse(dom::parser& parser, std::string_view text);
    // The same, parsed in place, without a padded copy, when `text` has the spare capacity
    // simdjson reads past the end (readSmallFile leaves it).
    static dom::element parse(dom::parser& parser, const std::string& text);

    [[noreturn]] void fail(const char* what) const;

    dom::object objectOf(dom::element e, const char* what) const;
    dom::array arrayOf(dom::element e, const char* what) const;
    std::int64_t int64Of(dom::element e, const char* what) const;
    std::uint64_t uint64Of(dom::element e, const char* what) const;
    double doubleOf(dom::element e, const char* what) const;
    bool boolOf(dom::element e, const char* what) const;
    // A path in the lossless form of pathToJson, as a string value or as an object's key.
    std::string pathOf(dom::element e, const char* what) const;
    std::string pathOf(std::string_view text, const char* what) const;

    dom::element member(dom::object o, const char* key) const;
    dom::object objectAt(dom::object o, const char* key) const { return objectOf(member(o, key), key); }
    // The member, or nullopt when it is missing or null.
    static std::optional<dom::element> optionalMember(dom::object o, const char* key);

private:
    std::string subject_;
};

}  // namespace quillmoor::json
