// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The widths of the disk bar's blocks as shares of the bar: the findings' segments, the rest of
// the used space, the freed bytes and the free space, in that order. Shares are clamped so the
// blocks never overrun the bar, however the figures disagree (segments larger than the used
// space, freed larger than available, a total of 0).

#include <cstdint>
#include <vector>

#include "core/scan/scan_types.h"

namespace quillmoor {

struct DiskBarLayout {
    std::vector<double> segments;
    double elseShare = 0;
    double freedShare = 0;
    double freeShare = 0;

    static DiskBarLayout of(const std::vector<std::int64_t>& segmentBytes, const DiskInfo& disk, std::int64_t freed);
};

}  // namespace quillmoor
