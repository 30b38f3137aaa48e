// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pure rules of the disk alerts: when the low-disk alert fires (with a 2-point hysteresis),
// when the weekly summary is due (Mondays from 09:00, once a calendar week), whether a trashed app
// deserves a leftovers offer, and the low-disk notification text. Any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/alerts/alert_settings.h"
#include "support/calendar.h"
#include "support/date.h"

namespace quillmoor {

namespace AlertPolicy {

inline constexpr std::int64_t weeklyMinimum = 5'000'000'000;
inline constexpr std::int64_t leftoversMinimum = 50'000'000;
inline constexpr double ownUninstallWindow = 120.0;
inline constexpr double hysteresis = 2.0;

// True when the low-disk alert fires now; disarms on firing and re-arms (silently) at
// threshold + 2 points.
bool lowDisk(double freePercent, const AlertSettings& settings, LowDiskState& state);

bool weeklyDue(Date now, std::optional<Date> lastSent, const LocalCalendar& calendar, const AlertSettings& settings,
               std::int64_t reclaimable);

// `recentlyUninstalled`: bundle id -> when our own uninstall removed it (ids compared ignoring case).
bool shouldNotifyLeftovers(const std::string& bundleID, std::int64_t bytes,
                           const std::map<std::string, Date>& recentlyUninstalled, Date now,
                           const AlertSettings& settings);

std::string lowDiskBody(std::int64_t free, std::int64_t reclaimable,
                        const std::function<std::string(std::int64_t)>& format);

}  // namespace AlertPolicy

}  // namespace quillmoor
