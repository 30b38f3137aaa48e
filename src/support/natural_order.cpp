// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/natural_order.h"

namespace quillmoor {

namespace {

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the digit run that starts at `at`.
std::size_t digitsEnd(std::string_view s, std::size_t at) {
    while (at < s.size() && isDigit(s[at])) ++at;
    return at;
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros left out, the longer run is the larger number; equal lengths compare
            // digit by digit.
            const std::size_t endA = digitsEnd(a, i);
            const std::size_t endB = digitsEnd(b, j);
            while (i + 1 < endA && a[i] == '0') ++i;
            while (j + 1 < endB && b[j] == '0') ++j;
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            if (const int c = a.substr(i, endA - i).compare(b.substr(j, endB - j)); c != 0) return c;
            i = endA;
            j = endB;
            continue;
        }
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return a.compare(b);
}

}  // namespace quillmoor
