// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/disk_health.h"

#include <algorithm>
#include <cmath>

namespace quillmoor {

// Computes a disk's free share and turns it into a verdict: percentage, phrase and tone.
// diskHealth takes the share from freePercent and picks phrase and tone by threshold; text and
// accessibleName then only choose between the stored phrase and whole percentage.
double freePercent(const DiskInfo& disk) {
    if (disk.total < 1) return 100;
    const double available = double(std::max<std::int64_t>(disk.available, 0));
    return std::clamp(available / double(disk.total) * 100.0, 0.0, 100.0);
}

DiskHealth diskHealth(const DiskInfo& disk) {
    DiskHealth health;
    health.percent = freePercent(disk);
    health.wholePercent = int(std::trunc(health.percent));
    // The thresholds test the exact share, not the truncated one: 19.9 is "Getting full" and its
    // compact text is "19%".
    if (health.percent < 10) {
        health.phrase = QStringLiteral("Almost full · %1% free").arg(health.wholePercent);
        health.tone = HealthTone::warning;
    } else if (health.percent < 20) {
        health.phrase = QStringLiteral("Getting full");
        health.tone = HealthTone::warning;
    } else {
        health.phrase = QStringLiteral("Healthy");
    }
    return health;
}

QString DiskHealth::text(bool compact) const {
    return compact ? QStringLiteral("%1%").arg(wholePercent) : phrase;
}

QString DiskHealth::accessibleName(bool compact) const {
    // The compact pill shows only a number, so its phrase is added here: at 15 %, "Getting full,
    // 15% free".
    return compact ? phrase + QStringLiteral(", %1% free").arg(wholePercent) : phrase;
}

}  // namespace quillmoor
