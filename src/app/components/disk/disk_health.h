// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The verdict on a disk's free share, as the health pill shows it:
//
//   free share p            phrase                           tone
//   below 10 %              "Almost full · <n>% free"        warning
//   10 % up to below 20 %   "Getting full"                   warning
//   20 % and more           "Healthy"                        healthy
//
// p is available ÷ total, held within [0, 100] (a total below 1 byte counts as 100 % free, and
// an available figure above the total as 100 %); n is p truncated (9.99 gives 9). The compact
// pill shows "<n>%" and names the phrase and the percentage for accessibility.
//
// Thread: any (pure functions).

#include <QString>
#include <cstdint>

#include "core/scan/scan_types.h"

namespace quillmoor {

// The free share in percent, within [0, 100]; 100 when the total is below 1 byte.
double freePercent(const DiskInfo& disk);

enum class HealthTone { healthy, warning };

struct DiskHealth {
    double percent = 100;
    int wholePercent = 100;
    QString phrase;
    HealthTone tone = HealthTone::healthy;

    QString text(bool compact) const;
    QString accessibleName(bool compact) const;
};

DiskHealth diskHealth(const DiskInfo& disk);

}  // namespace quillmoor
