// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sizes of the app area also come from stored files; a sum past the 64-bit range stops at its
// end instead of wrapping.

#include <cstdint>

namespace quillmoor {

inline std::int64_t addBytes(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

}  // namespace quillmoor
