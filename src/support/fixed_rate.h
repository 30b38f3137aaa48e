// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rounds of a loop that runs once every `period`: each round's deadline is one period after
// the previous deadline, not after the previous round's work ended, so the time the work takes
// does not push every later round back. A round found late (the work outlasted a period, or the
// machine slept) starts at once and the count goes on from there: missed rounds are not run back to
// back.

#include <algorithm>
#include <chrono>

namespace quillmoor {

class FixedRate {
public:
    using Duration = std::chrono::nanoseconds;

    // The first deadline is one period after `start`.
    FixedRate(Duration period, Duration start) : period_(period), deadline_(start + period) {}

    // How long to wait, at clock reading `now`, for the next round; moves the deadline on past it.
    Duration nextWait(Duration now) {
        const Duration wait = std::max(Duration::zero(), deadline_ - now);
        deadline_ = std::max(deadline_, now) + period_;
        return wait;
    }

private:
    Duration period_;
    Duration deadline_;
};

}  // namespace quillmoor
