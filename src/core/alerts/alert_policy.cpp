// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/alerts/alert_policy.h"

#include "support/path_text.h"

namespace quillmoor {

namespace AlertPolicy {

// Decides from plain values whether an alert is due, and words the low-disk text. Nothing here
// stores or posts: lowDisk updates the state its caller passes in, which the caller has to keep
// between calls, while the other functions answer from their arguments alone.
bool lowDisk(double freePercent, const AlertSettings& settings, LowDiskState& state) {
    const auto threshold = static_cast<double>(settings.thresholdPercent);
    if (state.armed) {
        if (freePercent < threshold) {
            state.armed = false;
            return true;
        }
        return false;
    }
    // With a threshold of 10, a drop to 9.9 fires once, a climb to 11 leaves the alert disarmed
    // and 12 arms it again, so free space hovering around 10 does not raise it repeatedly.
    if (freePercent >= threshold + hysteresis) state.armed = true;
    return false;
}

bool weeklyDue(Date now, std::optional<Date> lastSent, const LocalCalendar& calendar, const AlertSettings& settings,
               std::int64_t reclaimable) {
    if (!settings.weekly || reclaimable < weeklyMinimum) return false;
    if (calendar.weekday(now) != 2 || calendar.hour(now) < 9) return false;
    if (!lastSent) return true;
    return !calendar.sameWeek(*lastSent, now);
}

bool shouldNotifyLeftovers(const std::string& bundleID, std::int64_t bytes,
                           const std::map<std::string, Date>& recentlyUninstalled, Date now,
                           const AlertSettings& settings) {
    if (!settings.leftoversAfterTrash || bytes < leftoversMinimum) return false;
    const std::string id = asciiLower(bundleID);
    // A lookup by key would miss an id that differs in case, so the whole map is scanned with both
    // sides lower-cased.
    for (const auto& [uninstalled, when] : recentlyUninstalled) {
        if (asciiLower(uninstalled) == id && now.since(when) < ownUninstallWindow) return false;
    }
    return true;
}

std::string lowDiskBody(std::int64_t free, std::int64_t reclaimable,
                        const std::function<std::string(std::int64_t)>& format) {
    std::string body = "Only " + format(free) + " left.";
    if (reclaimable >= 1) body += " Quillmoor found " + format(reclaimable) + " you can safely get back.";
    return body;
}

}  // namespace AlertPolicy

}  // namespace quillmoor
