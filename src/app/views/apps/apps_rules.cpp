// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/apps_rules.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "app/components/text/formatters.h"
#include "core/apps/apps_model.h"
#include "core/apps/uninstall_plan.h"
#include "support/name_matcher.h"
#include "support/path_text.h"

namespace quillmoor::AppsRules {

// Works out what an app list and its detail texts show, from an inventory that is passed in and
// left unchanged. sortedApps turns it into positions, largest total first; unusedApps and searched
// narrow such a list without reordering it, so they need the very inventory the positions were
// taken from and index it unchecked. The other functions turn one app, a date or a count into
// titles, sizes, button words and bar geometry. Nothing is kept between calls: the current time
// comes in as an argument, and one isUnused test with unusedDays decides the unused list, the
// stale mark and the months sentence.
std::vector<std::size_t> sortedApps(const std::vector<AppInfo>& inventory, const std::set<std::string>& gone) {
    std::vector<std::pair<std::int64_t, std::size_t>> keyed;
    keyed.reserve(inventory.size());
    for (std::size_t i = 0; i < inventory.size(); ++i)
        if (!gone.contains(inventory[i].id())) keyed.emplace_back(inventory[i].totalBytes(), i);
    // Compares sizes alone. Comparing whole pairs with > would also compare positions and list
    // apps of equal size in reverse inventory order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto& [bytes, index] : keyed) order.push_back(index);
    return order;
}

std::vector<std::size_t> unusedApps(const std::vector<AppInfo>& inventory, const std::vector<std::size_t>& sorted,
                                    Date now) {
    std::vector<std::size_t> out;
    for (const std::size_t i : sorted)
        if (AppsModel::isUnused(inventory[i], now, unusedDays)) out.push_back(i);
    return out;
}

std::vector<std::size_t> searched(const std::vector<AppInfo>& inventory, const std::vector<std::size_t>& list,
                                  const QString& query) {
    // Returns before a matcher is built, so the result for no query doesn't depend on how
    // NameMatcher treats one.
    if (query.isEmpty()) return list;
    const NameMatcher matches(query);
    std::vector<std::size_t> out;
    for (const std::size_t i : list)
        if (matches(inventory[i].bundle.name)) out.push_back(i);
    return out;
}

std::optional<std::string> selectedApp(const std::vector<std::string>& shownIDs,
                                       const std::optional<std::string>& chosen) {
    if (shownIDs.empty()) return std::nullopt;
    // A chosen app that is not listed, say one hidden by a search, is passed over but not
    // forgotten: `chosen` stays the caller's, so the app is selected again once it is back in the
    // list.
    if (chosen && std::find(shownIDs.begin(), shownIDs.end(), *chosen) != shownIDs.end()) return chosen;
    return shownIDs.front();
}

// A missing count and a count of zero read differently: nullopt gives "Leftovers" alone, 0 gives
// "Leftovers · 0".
TabTitles tabTitles(std::size_t all, std::size_t unused, std::optional<std::size_t> leftovers) {
    const QString dot = QStringLiteral(" \u00B7 ");
    return TabTitles{
        QStringLiteral("All") + dot + QString::number(all),
        QStringLiteral("Not used 90+ days") + dot + QString::number(unused),
        leftovers ? QStringLiteral("Leftovers") + dot + QString::number(*leftovers) : QStringLiteral("Leftovers")};
}

EmptyState emptyState(const QString& query, Tab tab, std::size_t undated) {
    // Tested before the tab, so a search without hits names the query on whichever tab is open;
    // the texts below speak of the whole list.
    if (!query.isEmpty())
        return {QStringLiteral("No Results for \u201C%1\u201D").arg(query), QStringLiteral("magnifyingglass"),
                QStringLiteral("Check the spelling or try a new search.")};
    if (tab == Tab::unused && undated >= 1) {
        // The sentence is joined at "last opened", so this half must end in "was" or "were": one
        // undated app gives "1 app has no record of when it was last opened."
        const QString apps = undated == 1
                                 ? QStringLiteral("1 app has no record of when it was")
                                 : QString::number(undated) + QStringLiteral(" apps have no record of when they were");
        return {QStringLiteral("No app is known to be unused for 90 days"), QStringLiteral("clock"),
                apps + QStringLiteral(" last opened. Apps you haven't opened in 3 months show up here.")};
    }
    if (tab == Tab::unused)
        return {QStringLiteral("Every app was opened in the last 90 days"), QStringLiteral("clock"),
                QStringLiteral("Apps you haven't opened in 3 months show up here.")};
    return {QStringLiteral("No apps found"), QStringLiteral("app.dashed"), QString()};
}

std::size_t undatedApps(const std::vector<AppInfo>& inventory, const std::vector<std::size_t>& list) {
    return std::size_t(
        std::count_if(list.begin(), list.end(), [&](std::size_t i) { return !inventory[i].lastOpened.has_value(); }));
}

bool showsPlaceholder(bool inventoryEmpty, bool checkingApps) {
    return inventoryEmpty && checkingApps;
}

bool isStale(const AppInfo& app, Date now) {
    return AppsModel::isUnused(app, now, unusedDays);
}

// Builds the calendar texts for a single date. A caller with many dates should make one
// RelativeDateTexts and use the other overload.
QString lastOpenedText(const std::optional<Date>& lastOpened, Date now) {
    return lastOpenedText(lastOpened, RelativeDateTexts(now));
}

QString lastOpenedText(const std::optional<Date>& lastOpened, const RelativeDateTexts& now) {
    if (!lastOpened) return QStringLiteral("\u2014");
    const qint64 days = now.daysAgo(*lastOpened);
    if (days == 0) return QStringLiteral("Today");
    if (days == 1) return QStringLiteral("Yesterday");
    return now.text(*lastOpened, DatePresentation::numeric, DateUnits::wide);
}

QString lastOpenedHelp(bool dated, bool stale) {
    if (!dated) return QStringLiteral("Its last access time isn't recorded");
    return stale ? QStringLiteral("Not opened in over 3 months") : QString();
}

QString sizeText(const AppInfo& app) {
    // What the app holds beyond its bundle. A shortcut of 400 bytes with a total of 400 has 0 left
    // and reads "Shortcut"; with a total of 5,400 it has 5,000 left and the full 5,400 is
    // formatted.
    const std::int64_t data = app.totalBytes() - app.bundle.bytes;
    if (UninstallPlan::isShortcut(app) && data < 1) return QStringLiteral("Shortcut");
    return formatBytes(app.totalBytes());
}

QString totalCaption(const AppInfo& app) {
    // The same condition as in sizeText, and the two must change together, or "total" would stand
    // beside "Shortcut" or be missing beside a figure.
    return UninstallPlan::isShortcut(app) && app.totalBytes() - app.bundle.bytes < 1 ? QString()
                                                                                     : QStringLiteral("total");
}

QString appSizeText(const AppInfo& app) {
    return UninstallPlan::isShortcut(app) ? QStringLiteral("Shortcut") : formatBytes(app.bundle.bytes);
}

SplitBarGeometry splitBar(std::int64_t app, std::int64_t data, double width) {
    SplitBarGeometry g;
    const std::int64_t total = app + data;
    // The gap is there only between two visible bands, so a lone band fills the bar from end to
    // end.
    g.gap = app > 0 && data > 0 ? 1 : 0;
    g.showsApp = app >= 1;
    g.showsData = data >= 1;
    // The app's share of the width left after the gap: 300 and 100 in a bar 201 wide give 300 /
    // 400 * 200 = 150. The divisor is at least 1, so an app with no bytes at all doesn't divide by
    // zero.
    const double share = double(app) / double(std::max<std::int64_t>(total, 1)) * (width - g.gap);
    // A small app part beside data is widened to 2 so that it can still be seen: 1 against 999 in
    // a bar 101 wide would get 0.1. Without data the app takes the whole width.
    if (g.showsApp) g.appWidth = g.showsData ? std::max(share, 2.0) : width;
    return g;
}

QString listedName(const AppInfo& app, const std::vector<AppInfo>& inventory) {
    return displayText(AppsModel::listedName(app, inventory));
}

QString subtitle(const AppInfo& app, Date now) {
    QStringList parts;
    if (app.version) parts << QStringLiteral("Version ") + displayText(*app.version);
    // Lower-cased because the text follows "opened": "Today" becomes "opened today". The check on
    // lastOpened keeps the dash for a missing date out of the line.
    if (app.lastOpened) parts << QStringLiteral("opened ") + lastOpenedText(app.lastOpened, now).toLower();
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString iconPath(const AppInfo& app) {
    return displayText(app.bundle.desktop ? app.bundle.desktop->entry : app.bundle.path);
}

std::vector<BreakdownGroup> breakdown(const AppInfo& app) {
    using K = DataLocationKind;
    // The order here is the order shown. A location whose kind is in none of these groups appears
    // nowhere in the breakdown, so a new kind needs an entry.
    const std::vector<std::pair<QString, std::vector<K>>> groups{
        {QStringLiteral("App data"), {K::applicationSupport}},
        {QStringLiteral("Cache"), {K::caches}},
        {QStringLiteral("Containers"), {K::containers}},
        {QStringLiteral("Group Containers"), {K::groupContainers}},
        {QStringLiteral("Settings"), {K::preferences}},
        {QStringLiteral("State"), {K::savedState}},
        {QStringLiteral("Logs"), {K::logs}},
        {QStringLiteral("Web data"), {K::httpStorages, K::webKit}},
    };
    std::vector<BreakdownGroup> out;
    for (const auto& [label, kinds] : groups) {
        BreakdownGroup group{label, std::nullopt, {}};
        for (const auto& location : app.data) {
            if (std::find(kinds.begin(), kinds.end(), location.kind) == kinds.end()) continue;
            group.paths.push_back(location.path);
            // Stays absent until a measured location turns up, which keeps "not measured" apart
            // from 0 bytes. With one location of 300 bytes and one unmeasured, the group shows 300
            // and lists both paths.
            if (location.bytes) group.bytes = group.bytes.value_or(0) + *location.bytes;
        }
        if (!group.paths.empty()) out.push_back(std::move(group));
    }
    return out;
}

QString pathsHelp(const std::vector<std::string>& paths, const std::string& home) {
    QStringList lines;
    for (const auto& path : paths) lines << displayText(tildePath(path, home));
    return lines.join(QLatin1Char('\n'));
}

int monthsUnused(Date lastOpened, Date now) {
    // The divisor is 30.44 days of 86,400 seconds. 100 days come to 3.29 and give 3; 107 days come
    // to 3.52 and give 4.
    const double months = std::round(now.since(lastOpened) / 2'630'016.0);
    return std::max(int(months), 3);
}

QString uninstallSubtitle(const AppInfo& app, int count, Date now, bool choosable) {
    // This sentence stands alone and so ends without a space; those below end with one because
    // more text follows.
    if (!choosable)
        return app.lastOpened && isStale(app, now)
                   ? QStringLiteral("Not opened in %1 months.").arg(monthsUnused(*app.lastOpened, now))
                   : QString();
    QString text;
    if (UninstallPlan::isShortcut(app)) {
        // The desktop entry is read unchecked, which relies on isShortcut being true only for apps
        // that have one. Its executable may be absent, and then no program is named.
        const auto& runner = app.bundle.desktop->executable;
        text += runner ? QStringLiteral("Only the shortcut is removed; %1 stays installed. ")
                             .arg(displayText(lastComponent(*runner)))
                       : QStringLiteral("Only the shortcut is removed. ");
    }
    if (app.lastOpened && isStale(app, now))
        text += QStringLiteral("Not opened in %1 months. ").arg(monthsUnused(*app.lastOpened, now));
    if (count < 1) return text + QStringLiteral("None selected.");
    text += count == 1 ? QStringLiteral("This item will move to the Trash.")
                       : QStringLiteral("These %1 items will move to the Trash.").arg(count);
    text += QStringLiteral(" You can undo for 7 days.");
    return text;
}

QString uninstallButton(const AppInfo& app, bool ours, bool named, const QString& listed, const QString& copyShort) {
    const QString name = listed.isEmpty() ? displayText(app.bundle.name) : listed;
    // The order of the cases matters: a shortcut is settled first, so `copyShort` has no effect on
    // it, and from the data case on `ours` is known to be false.
    if (ours && UninstallPlan::isShortcut(app))
        return named ? QStringLiteral("Remove the %1 shortcut\u2026").arg(name)
                     : QStringLiteral("Remove shortcut\u2026");
    // Which of two copies goes must show however narrow the button is.
    if (ours && !named && !copyShort.isEmpty()) return QStringLiteral("Uninstall %1\u2026").arg(copyShort);
    if (ours) return named ? QStringLiteral("Uninstall %1\u2026").arg(name) : QStringLiteral("Uninstall\u2026");
    if (!app.data.empty())
        return named ? QStringLiteral("Move %1's data to Trash\u2026").arg(name)
                     : QStringLiteral("Move data to Trash\u2026");
    return named ? QStringLiteral("How to remove %1\u2026").arg(name) : QStringLiteral("How to remove\u2026");
}

QString copyShortName(const AppsModel::CopyName& copy) {
    using By = AppsModel::CopyName::By;
    switch (copy.by) {
        case By::nothing:
            return {};
        case By::version:
            return displayText(copy.whole);
        case By::file:
            return displayText(copy.part);
        case By::folder:
            return QStringLiteral("from ") + displayText(copy.part);
    }
    // Reached only by a value the switch doesn't name; the empty name makes uninstallButton fall
    // back to its plain words.
    return {};
}

}  // namespace quillmoor::AppsRules
