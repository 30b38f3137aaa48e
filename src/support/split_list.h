// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pieces of a list kept in one text: a path's components, a search path ("PATH",
// "XDG_DATA_DIRS"), a key file's ";" list.

#include <string_view>
#include <vector>

namespace quillmoor {

// Splits at `separator`, dropping empty pieces ("a::b:" gives a, b). The views point into `text`.
inline std::vector<std::string_view> splitList(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t at = text.find(separator, start);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return pieces;
}

}  // namespace quillmoor
