#include "core/alerts/alert_policy.h"

#include <cmath>
#include <ctime>

#include "support/path_text.h"

namespace quillmoor {

namespace {

std::tm localTime(Date date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date.unix()));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

// The local date (as days since the epoch of a proleptic calendar) of the Monday that starts the
// week holding `date`.
long weekStart(Date date) {
    std::tm local = localTime(date);
    const int daysSinceMonday = (local.tm_wday + 6) % 7;
    // Days from civil date (Howard Hinnant's algorithm), so no mktime and no DST edge.
    int y = local.tm_year + 1900;
    const unsigned m = static_cast<unsigned>(local.tm_mon + 1);
    const unsigned d = static_cast<unsigned>(local.tm_mday);
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = era * 146097 + static_cast<long>(doe) - 719468;
    return days - daysSinceMonday;
}

}  // namespace

int LocalCalendar::weekday(Date date) const {
    return localTime(date).tm_wday + 1;
}

int LocalCalendar::hour(Date date) const {
    return localTime(date).tm_hour;
}

bool LocalCalendar::sameWeek(Date a, Date b) const {
    return weekStart(a) == weekStart(b);
}

namespace AlertPolicy {

bool lowDisk(double freePercent, const AlertSettings& settings, LowDiskState& state) {
    const auto threshold = static_cast<double>(settings.thresholdPercent);
    if (state.armed) {
        if (freePercent < threshold) {
            state.armed = false;
            return true;
        }
        return false;
    }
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
