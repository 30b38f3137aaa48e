// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Calendar days, weeks and months in the user's local time (localtime_r, so `TZ` is honoured).
// Day boundaries follow the local clock, daylight-saving changes included; weeks are compared by
// the date they start on, never by week number and year (which break at the turn of the year).

#include <optional>

#include "support/date.h"

namespace quillmoor {

class LocalCalendar {
public:
    // `firstWeekday` as the calendar numbers weekdays: 1 = Sunday, 2 = Monday, ... 7 = Saturday.
    explicit LocalCalendar(int firstWeekday = 2) : firstWeekday_(firstWeekday) {}

    struct Day {
        int year = 0;
        int month = 0;  // 1...12
        int day = 0;    // 1...31
        auto operator<=>(const Day&) const = default;
    };

    // The local calendar day of `date`; nullopt for a date the system cannot convert (NaN, huge).
    std::optional<Day> day(Date date) const;
    bool sameDay(Date a, Date b) const;
    // The weekday (1 = Sunday ... 7 = Saturday) and hour (0...23) of `date`; 0 and -1 for a date
    // the system cannot convert.
    int weekday(Date date) const;
    int hour(Date date) const;
    // The local day the week of `date` starts on.
    std::optional<Day> weekStart(Date date) const;
    bool sameWeek(Date a, Date b) const;
    // `date` moved by `months` calendar months, the day of the month held to the target month's
    // last day (31 March less one month is the last day of February); nullopt when not representable.
    std::optional<Date> addingMonths(Date date, int months) const;

private:
    int firstWeekday_;
};

}  // namespace quillmoor
