// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sums of byte counts that may come from stored files: a corrupt or hostile cache must never make
// the arithmetic overflow (undefined for signed integers) or turn a total negative.

#include <cstdint>
#include <limits>

namespace quillmoor::bytes {

// `a + b`, held at the ends of the 64-bit range instead of wrapping.
constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// `a - b`, held at the ends of the 64-bit range instead of wrapping.
constexpr std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

// A byte count below 0 counts as 0.
constexpr std::int64_t atLeastZero(std::int64_t value) {
    return value < 0 ? 0 : value;
}

// Adds a count that should never be negative: a negative one adds nothing.
constexpr std::int64_t addCount(std::int64_t total, std::int64_t value) {
    return add(total, atLeastZero(value));
}

}  // namespace quillmoor::bytes
