// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts in compact notation, as a footer or a badge shows them: "999", "1K", "1.5K", "12.3M",
// "4B", "7T". Below 1000 the plain count; from there the largest of K (thousand), M (million),
// B (billion) and T (trillion) that keeps the value at 1 or more, with at most one fraction digit,
// rounded half away from zero on the exact count, a trailing ".0" dropped. Rounding never leaves
// 1000 of a unit: 999,950 reads "1M", never "1000K". Digits, decimal point, grouping (of a very
// large T figure) and the minus sign are the locale's; the unit letters are not translated.
// Exact for every 64-bit count.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace quillmoor {

QString formatCompactCount(std::int64_t count, const QLocale& locale = QLocale());

}  // namespace quillmoor
