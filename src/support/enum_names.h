// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Enumerations stored as their case names ("safe", "deleteRegenerable", ...).
//
// Specialise EnumNames<E> with `static constexpr std::array names` listing the case names in
// declaration order; toString/enumFromString/enumFromJson then work for E.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quillmoor {

template <typename E>
struct EnumNames;

template <typename E>
constexpr std::string_view toString(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <typename E>
constexpr std::optional<E> enumFromString(std::string_view text) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Reads a case name; throws DecodingError for a non-string or a name that is no case.
template <typename E>
E enumFromJson(const Json& value, const char* what) {
    const std::string text = json::asString(value, what);
    if (const auto e = enumFromString<E>(text)) return *e;
    throw DecodingError("Cannot initialize \"" + std::string(what) + "\" from invalid value \"" + text + "\".");
}

template <typename E>
Json enumToJson(E value) {
    return std::string(toString(value));
}

}  // namespace quillmoor
