// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A point in time stored the way every file of ours stores it: seconds since
// 2001-01-01 00:00:00 UTC as a double (the "reference date"). Conversions to and from Unix
// time add or subtract the fixed 978,307,200 s offset, so a value read from JSON and written
// back is bit-for-bit the same double.

#include <compare>
#include <ctime>

namespace quillmoor {

class Date {
public:
    static constexpr double unixOffset = 978'307'200.0;  // 2001-01-01 in Unix seconds

    constexpr Date() = default;
    static constexpr Date fromReference(double seconds) { return Date(seconds); }
    static constexpr Date fromUnix(double seconds) { return Date(seconds - unixOffset); }
    static Date fromTimespec(const timespec& ts);
    static Date now();

    constexpr double sinceReference() const { return seconds_; }
    constexpr double unix() const { return seconds_ + unixOffset; }
    // Seconds from `other` to this date (positive when this one is later).
    constexpr double since(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date adding(double seconds) const { return Date(seconds_ + seconds); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double s) : seconds_(s) {}
    double seconds_ = 0;
};

}  // namespace quillmoor
