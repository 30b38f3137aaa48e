// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pure rules for background work: when the weekly automatic clean is due, when a daily background
// rescan may start, and which vanished apps went to the Trash (so their leftovers can be offered).
// They hold no state and take the current date (and a time zone where days matter); any thread.

#include <QTimeZone>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/trash_entries.h"
#include "support/date.h"

namespace quillmoor {

struct AutoClean {
    AutoClean() = delete;

    static constexpr const char* enabledKey = "quillmoor.autoClean.enabled";  // boolean; absent is off
    static constexpr const char* lastKey = "quillmoor.autoClean.last";        // date of the last run
    static const std::set<std::string>& ruleIDs();                            // "oldInstallers", "oldScreenshots"
    static constexpr double interval = 604'800;                               // one week
    // An hour of slack, so a run that started a little later last week is still due on the day.
    // Counted in absolute seconds: a change of daylight saving time does not move it.
    static constexpr double dueAfter = interval - 3'600;

    // Due when enabled and never run, or run at least `dueAfter` seconds before `now`. A last run
    // after `now` (a clock set back) is not due until the clock passes it again.
    static bool isDue(bool enabled, std::optional<Date> last, Date now);
};

struct RefreshPolicy {
    RefreshPolicy() = delete;

    static constexpr double minimumIdle = 120;  // seconds without input

    // True on mains power, idle for at least `minimumIdle` (an unknown idle time counts as idle),
    // not busy, and with no scan yet or the last scan on an earlier calendar day in `zone`. A last
    // scan after `now` (a clock set back) rules it out.
    static bool shouldRefresh(Date now, std::optional<Date> lastScan, bool onAC, std::optional<double> idleSeconds,
                              bool busy, const QTimeZone& zone);
};

struct TrashPairing {
    TrashPairing() = delete;

    static constexpr double window = 60;  // seconds

    // One item seen in the Trash: the name it had before it was trashed (the Trash renames items
    // whose name is taken, so the last component of the ".trashinfo" path is used) and when its
    // status last changed, in whole seconds.
    struct Entry {
        std::string name;
        Date changed;
        bool operator==(const Entry&) const = default;
    };

    // The entries of a Trash as platform::trashedItems() reads them.
    static std::vector<Entry> entries(const std::vector<platform::TrashedItem>& items);

    // The names of `vanished` (bundle file name → when it disappeared) that vanished at most
    // `window` seconds before `now` and have a Trash entry of exactly that name changed within
    // `window` seconds of it; ascending.
    static std::vector<std::string> match(const std::map<std::string, Date>& vanished,
                                          const std::vector<Entry>& trashEntries, Date now);

    // A Flatpak app leaves no Trash entry: the ids of `vanished` (Flatpak id → when its folder
    // disappeared) that vanished at most `window` seconds before `now` and still have a data
    // folder ("~/.var/app/<id>"; `dataFolders` holds those folder names); ascending.
    static std::vector<std::string> matchFlatpak(const std::map<std::string, Date>& vanished,
                                                 const std::set<std::string>& dataFolders, Date now);

    // `bundleName` when present, not empty and not generic; else `fileName` less a trailing ".app".
    static std::string appName(const std::optional<std::string>& bundleName, const std::string& fileName);
};

}  // namespace quillmoor
