// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/background_policies.h"

#include <QDateTime>
#include <cmath>

#include "core/apps/apps_model.h"

namespace quillmoor {

namespace {

// Flooring keeps dates before 1970 on the right day: -0.0005 s is -0.5 ms, which floors to -1 and
// falls on the last day of 1969 in UTC, while a bare cast would cut it to 0 and give 1 January
// 1970.
QDate dayIn(Date date, const QTimeZone& zone) {
    const auto ms = static_cast<qint64>(std::floor(date.unix() * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, zone).date();
}

// Both matchers start with this test, so a disappearance noticed long ago is never paired with the
// Trash or a data folder; exactly 60 seconds still counts.
bool vanishedRecently(Date vanished, Date now) {
    return now.since(vanished) <= TrashPairing::window;
}

}  // namespace

const std::set<std::string>& AutoClean::ruleIDs() {
    static const std::set<std::string> ids{"oldInstallers", "oldScreenshots"};
    return ids;
}

bool AutoClean::isDue(bool enabled, std::optional<Date> last, Date now) {
    if (!enabled) return false;
    // The threshold is 604,800 - 3,600 = 601,200 seconds, inclusive. The null test must come
    // first, as `last` is read after it.
    return !last || now.since(*last) >= dueAfter;
}

bool RefreshPolicy::shouldRefresh(Date now, std::optional<Date> lastScan, bool onAC, std::optional<double> idleSeconds,
                                  bool busy, const QTimeZone& zone) {
    // The comparison is negated rather than written as `<` so that a NaN idle time also refuses
    // the scan.
    if (!onAC || busy || (idleSeconds && !(*idleSeconds >= minimumIdle))) return false;
    if (!lastScan) return true;
    // Without this line a last scan dated tomorrow would differ from today in the test below and
    // start a rescan.
    if (*lastScan > now) return false;
    // Days are compared, not hours: a scan at 23:50 allows another at 00:10, while one at 00:10
    // rules out 23:50 of the same day.
    return dayIn(*lastScan, zone) != dayIn(now, zone);
}

std::vector<TrashPairing::Entry> TrashPairing::entries(const std::vector<platform::TrashedItem>& items) {
    std::vector<Entry> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back({item.originalName, Date::fromUnix(static_cast<double>(item.changed))});
    return out;
}

std::vector<std::string> TrashPairing::match(const std::map<std::string, Date>& vanished,
                                             const std::vector<Entry>& trashEntries, Date now) {
    std::vector<std::string> out;  // the map iterates in ascending name order
    for (const auto& [name, at] : vanished) {
        if (!vanishedRecently(at, now)) continue;
        for (const auto& entry : trashEntries) {
            // The Trash change may come before or after the noticed disappearance, hence the
            // absolute value: with `at` at 100, changes from 40 to 160 match. Names are compared
            // with case.
            if (entry.name == name && std::fabs(entry.changed.since(at)) <= window) {
                out.push_back(name);
                // One match is enough; going on would list the name again for a second entry
                // trashed under it.
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> TrashPairing::matchFlatpak(const std::map<std::string, Date>& vanished,
                                                    const std::set<std::string>& dataFolders, Date now) {
    std::vector<std::string> out;
    for (const auto& [id, at] : vanished) {
        if (vanishedRecently(at, now) && dataFolders.contains(id)) out.push_back(id);
    }
    return out;
}

std::string TrashPairing::appName(const std::optional<std::string>& bundleName, const std::string& fileName) {
    if (bundleName && !bundleName->empty() && !AppsModel::isGenericName(*bundleName)) return *bundleName;
    // Drops the four characters of ".app", so "Foo.app" gives "Foo"; the case must match.
    if (fileName.ends_with(".app")) return fileName.substr(0, fileName.size() - 4);
    return fileName;
}

}  // namespace quillmoor
