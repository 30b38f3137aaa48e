// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text without the ASCII white space (space, tab, line feed, carriage return, vertical tab, form
// feed) at its ends: lines of key files, values read from the system's files, downloaded texts.

#include <string_view>

namespace quillmoor {

inline std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace quillmoor
