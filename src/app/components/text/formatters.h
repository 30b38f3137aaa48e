// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts every screen writes numbers and dates with. One rule each; numbers use `locale`'s
// digits, decimal point and grouping (the C locale groups nothing), words are English.
//
// formatBytes: the one byte-count text (decimal units, a file manager's style).
//   |n| below 1000: the count and "bytes" ("0 bytes", "1 byte", "999 bytes"), never a word for 0.
//   Otherwise the largest unit of KB, MB, GB, TB, PB, EB (powers of 1000) that keeps the value at 1
//   or more, with 0 fraction digits in KB, 1 in MB and 2 from GB up, rounded half away from zero,
//   trailing zeros dropped ("1.5 MB", "2 MB", "1.23 GB"). A value that rounds to 1000 of its unit
//   is written in the next one (999,500 bytes is "1 MB", not "1000 KB"). Negative counts carry a
//   minus sign and the same digits. Exact for every 64-bit value (9,223,372,036,854,775,807 is
//   "9.22 EB").
//
// formatCount: the count in decimal digits with the locale's grouping ("1,234" in English).
// countNoun: formatCount and the singular noun for exactly 1, else the plural: "1 file", "0 files".
//
// formatRelativeDate: how long before (or after) `now` a date lies, in the largest calendar unit
//   that is not zero: years, months, weeks, days, hours, minutes, seconds, counted as whole units
//   on the calendar of `now`'s time zone (from 10:00 on the 1st to 09:00 on the 3rd is 1 day and
//   23 hours: "1 day ago"; a month from the 31st ends on the last day of a shorter month). Past dates read "<n> <unit>
//   ago", future ones "in <n> <unit>". Units are wide ("3 minutes", "1 hour") or abbreviated ("3 min.", "1 hr.", "2
//   days", "2 wk.", "3 mo.", "1 yr.", "5 sec."). In the named presentation the neighbours have words: "now" for no
//   difference, "yesterday"/"tomorrow", "last week"/"next week", "last month"/"next month",
//   "last year"/"next year"; the numeric presentation always writes the number ("1 day ago").

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <utility>

namespace quillmoor {

QString formatBytes(std::int64_t bytes, const QLocale& locale = QLocale());
// A byte count whose text is the widest formatBytes writes for what a disk holds ("999.99 GB"): a
// button that shows a changing size keeps room for it, so the buttons beside it never move.
inline constexpr std::int64_t widestBytes = 999'990'000'000;
// Two byte counts read side by side ("70.50 GB free now · was 70.51 GB"), written alike: both in
// the larger one's unit, with as many fraction digits as either needs.
std::pair<QString, QString> formatBytesAlike(std::int64_t a, std::int64_t b, const QLocale& locale = QLocale());

QString formatCount(std::int64_t count, const QLocale& locale = QLocale());
// `text` with its spaces made non-breaking, for a size ("10.4 MB") in text that wraps: it moves to
// the next line whole, never split between its number and its unit.
QString unbreakable(QString text);
QString countNoun(std::int64_t count, const QString& singular, const QString& plural,
                  const QLocale& locale = QLocale());

enum class DatePresentation { named, numeric };
enum class DateUnits { wide, abbreviated };

QString formatRelativeDate(const QDateTime& date, const QDateTime& now, DatePresentation presentation, DateUnits units,
                           const QLocale& locale = QLocale());

}  // namespace quillmoor
