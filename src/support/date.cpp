// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/date.h"

namespace quillmoor {

// Builds a Date from a timespec or the real-time clock, carrying nanoseconds as a fraction of a
// second.
Date Date::fromTimespec(const timespec& ts) {
    return fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

Date Date::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromTimespec(ts);
}

}  // namespace quillmoor
