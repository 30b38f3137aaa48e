// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Index arithmetic that wraps the way a palette or a ring needs: the result always lies in
// [0, n) for a positive n, also for a negative value (C++'s % keeps the sign of the dividend,
// so -1 % 6 is -1, not 5).

#include <concepts>

namespace quillmoor {

// value mod n, rounded towards minus infinity: floorMod(-1, 6) == 5, floorMod(7, 6) == 1.
// 0 when n is not positive, so a caller with an empty table never divides by zero.
template <std::integral T>
constexpr T floorMod(T value, T n) {
    if (n <= 0) return 0;
    const T r = value % n;
    return r < 0 ? static_cast<T>(r + n) : r;
}

}  // namespace quillmoor
