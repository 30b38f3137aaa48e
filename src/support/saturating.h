#pragma once

// Byte counts are signed 64-bit and some come from stored files we do not trust: sums clamp at the
// ends of the range instead of overflowing (which would be undefined behaviour).

#include <cstdint>
#include <limits>

namespace quillmoor {

constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

}  // namespace quillmoor
