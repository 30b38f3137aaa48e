// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The order people expect of names with numbers in them: "proj0-2" before "proj0-10". Runs of
// ASCII digits compare by their value, everything else byte by byte; names equal in that order
// (differing only in leading zeros) fall back to plain byte order, so the order stays total.

#include <string_view>

namespace quillmoor {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int naturalCompare(std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) {
    return naturalCompare(a, b) < 0;
}

}  // namespace quillmoor
