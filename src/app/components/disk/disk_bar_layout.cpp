// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk_bar_layout.h"

#include <algorithm>

#include "support/byte_math.h"

namespace quillmoor {

// Turns byte counts into shares of one bar by handing out its width from left to right, each block
// taking at most what the blocks before it left over. With a total of 100, segments of 30 and 50,
// 40 available and 10 freed, the shares are 0.3, 0.5, 0 for the rest, 0.1 freed and 0.1 free,
// though 30 bytes are free.
DiskBarLayout DiskBarLayout::of(const std::vector<std::int64_t>& segmentBytes, const DiskInfo& disk,
                                std::int64_t freed) {
    std::int64_t sum = 0;
    for (const auto bytes : segmentBytes) sum = bytes::add(sum, std::max<std::int64_t>(bytes, 0));
    const std::int64_t used = std::max<std::int64_t>(disk.total - disk.available, 0);
    const std::int64_t rest = std::max<std::int64_t>(used - sum, 0);
    const std::int64_t free = std::max<std::int64_t>(disk.available - freed, 0);
    // At least 1, so a total of 0 never divides by zero.
    const double total = double(std::max<std::int64_t>(disk.total, 1));

    DiskBarLayout out;
    double left = 1.0;
    auto take = [&](std::int64_t bytes) {
        const double share = std::clamp(double(bytes) / total, 0.0, left);
        left -= share;
        return share;
    };
    for (const auto bytes : segmentBytes) out.segments.push_back(take(bytes));
    out.elseShare = take(rest);
    out.freedShare = take(freed);
    out.freeShare = take(free);
    return out;
}

}  // namespace quillmoor
