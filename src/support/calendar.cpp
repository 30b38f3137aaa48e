// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/calendar.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>

namespace quillmoor {

namespace {

// Converts dates to local broken-down time and does calendar arithmetic on those parts. Each query
// starts from localParts(), which rejects dates it cannot convert, and the callers turn that into
// nullopt, false, 0 or -1. Week starts and month moves go back through mktime(), which settles day
// overflow and daylight saving.
std::optional<std::tm> localParts(Date date) {
    const double unix = std::floor(date.unix());
    // Converting a double outside time_t's range is undefined, so the bounds come before the cast.
    if (!std::isfinite(unix) || unix < -1e15 || unix > 1e15) return std::nullopt;
    const auto seconds = static_cast<std::time_t>(unix);
    std::tm parts{};
    if (!::localtime_r(&seconds, &parts)) return std::nullopt;
    return parts;
}

int daysInMonth(int year, int month) {  // month 0...11
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : days[month];
}

}  // namespace

std::optional<LocalCalendar::Day> LocalCalendar::day(Date date) const {
    const auto parts = localParts(date);
    if (!parts) return std::nullopt;
    return Day{parts->tm_year + 1900, parts->tm_mon + 1, parts->tm_mday};
}

// Two unconvertible dates would compare equal as nullopt, so the first must hold a day.
bool LocalCalendar::sameDay(Date a, Date b) const {
    const auto dayA = day(a);
    return dayA && dayA == day(b);
}

int LocalCalendar::weekday(Date date) const {
    const auto parts = localParts(date);
    return parts ? parts->tm_wday + 1 : 0;
}

int LocalCalendar::hour(Date date) const {
    const auto parts = localParts(date);
    return parts ? parts->tm_hour : -1;
}

std::optional<LocalCalendar::Day> LocalCalendar::weekStart(Date date) const {
    auto parts = localParts(date);
    if (!parts) return std::nullopt;
    // With Monday first (2), a Sunday gives (1 - 2 + 7) % 7 = 6 days back.
    const int back = ((parts->tm_wday + 1) - firstWeekday_ + 7) % 7;  // tm_wday: 0 = Sunday
    // Step back whole days at noon, so a daylight-saving change cannot skip or repeat a date.
    std::tm noon{};
    noon.tm_year = parts->tm_year;
    noon.tm_mon = parts->tm_mon;
    // May be zero or negative: 2 March less 6 is day -4, which mktime() turns into 24 February in
    // a common year.
    noon.tm_mday = parts->tm_mday - back;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    errno = 0;
    // -1 is also a valid time, one second before the epoch, so errno decides.
    if (::mktime(&noon) == static_cast<std::time_t>(-1) && errno == EOVERFLOW) return std::nullopt;
    return Day{noon.tm_year + 1900, noon.tm_mon + 1, noon.tm_mday};
}

bool LocalCalendar::sameWeek(Date a, Date b) const {
    const auto weekA = weekStart(a);
    return weekA && weekA == weekStart(b);
}

std::optional<Date> LocalCalendar::addingMonths(Date date, int months) const {
    auto parts = localParts(date);
    if (!parts) return std::nullopt;
    const double fraction = date.unix() - std::floor(date.unix());
    const long long monthIndex = static_cast<long long>(parts->tm_year) * 12 + parts->tm_mon + months;
    // Rounds down for months before 1900: index -1 gives year -1 and month 11, December 1899.
    const long long year = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
    if (year < std::numeric_limits<int>::min() / 2 || year > std::numeric_limits<int>::max() / 2) return std::nullopt;
    parts->tm_year = static_cast<int>(year);
    parts->tm_mon = static_cast<int>(monthIndex - year * 12);
    parts->tm_mday = std::min(parts->tm_mday, daysInMonth(parts->tm_year + 1900, parts->tm_mon));
    // Lets mktime() work out daylight saving for the new date.
    parts->tm_isdst = -1;
    errno = 0;
    const std::time_t moved = ::mktime(&*parts);
    if (moved == static_cast<std::time_t>(-1) && errno == EOVERFLOW) return std::nullopt;
    return Date::fromUnix(static_cast<double>(moved) + fraction);
}

}  // namespace quillmoor
