// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the Apps screen: which apps each tab lists and in what order, which one is
// selected, the tab titles and empty states, and the texts and figures of a row, the detail pane
// and the uninstall sheet. Pure functions over the inventory; the view models call them when their
// inputs change, never per redraw.
//
// Lists are positions in the inventory, so 500 apps are ordered without copying a record.
//
// Thread: any.

#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/views/apps/relative_date_texts.h"
#include "core/apps/app_info.h"
#include "core/apps/apps_model.h"
#include "support/date.h"

namespace quillmoor::AppsRules {

enum class Tab { all, unused, leftovers };

// An app counts as not used when it was last opened at least this many days ago.
constexpr int unusedDays = 90;

// The inventory without the apps in `gone`, larger total first; apps of equal size keep their
// inventory order.
std::vector<std::size_t> sortedApps(const std::vector<AppInfo>& inventory, const std::set<std::string>& gone);
// The name an app is listed under: its own, and for one of several listed copies of an AppImage
// of that name, what tells it apart: its version ("Inkpot 2.1") where no other copy has it, else
// its file ("Inkpot (Inkpot-2.1.AppImage)").
QString listedName(const AppInfo& app, const std::vector<AppInfo>& inventory);
// Of `sorted`, in its order, the apps last opened at least 90 days before `now`.
std::vector<std::size_t> unusedApps(const std::vector<AppInfo>& inventory, const std::vector<std::size_t>& sorted,
                                    Date now);
// Of `list`, in its order, the apps whose name holds `query` ignoring case (the findings search's
// rule); all of them for an empty query.
std::vector<std::size_t> searched(const std::vector<AppInfo>& inventory, const std::vector<std::size_t>& list,
                                  const QString& query);
// The app shown selected: the one chosen when it is listed, else the first listed; none for an
// empty list.
std::optional<std::string> selectedApp(const std::vector<std::string>& shownIDs,
                                       const std::optional<std::string>& chosen);

struct TabTitles {
    QString all;
    QString unused;
    QString leftovers;
    bool operator==(const TabTitles&) const = default;
};
// Counts ignore the search; `leftovers` is absent while the session does not know them.
TabTitles tabTitles(std::size_t all, std::size_t unused, std::optional<std::size_t> leftovers);

struct EmptyState {
    QString title;
    QString symbol;
    QString description;
    bool operator==(const EmptyState&) const = default;
};
// `undated`: how many of the listed apps have no last-opened date, so none of them can be said to
// be in use or not: the unused tab's empty state then says so rather than that every app was opened.
EmptyState emptyState(const QString& query, Tab tab, std::size_t undated = 0);
// How many of `list` have no last-opened date.
std::size_t undatedApps(const std::vector<AppInfo>& inventory, const std::vector<std::size_t>& list);

// "Sizing your apps…" only while an inventory is being built and none is held; an inventory that
// failed or found nothing shows the empty state instead.
bool showsPlaceholder(bool inventoryEmpty, bool checkingApps);

// -- a row

bool isStale(const AppInfo& app, Date now);
// "—" with no date, "Today", "Yesterday", else how long ago ("3 days ago"), by `now`'s calendar.
QString lastOpenedText(const std::optional<Date>& lastOpened, Date now);
QString lastOpenedText(const std::optional<Date>& lastOpened, const RelativeDateTexts& now);
// The tooltip of the last-opened text: of an app without a date, or one not used for 90 days.
QString lastOpenedHelp(bool dated, bool stale);

// The size a row and the detail pane show: the app's total, or "Shortcut" for a shortcut with no
// data of its size (its entry is a file of a few bytes, the program it opens not its own).
QString sizeText(const AppInfo& app);
// The app's own part: its bundle's size, "Shortcut" for a shortcut.
QString appSizeText(const AppInfo& app);
// The word beside the detail pane's size: "total" beside a figure, nothing beside "Shortcut".
QString totalCaption(const AppInfo& app);

// Where the two bands of a split bar lie in a bar `width` wide.
struct SplitBarGeometry {
    bool showsApp = false;
    bool showsData = false;
    double appWidth = 0;  // the data band takes the rest after the gap
    double gap = 0;
    bool operator==(const SplitBarGeometry&) const = default;
};
SplitBarGeometry splitBar(std::int64_t app, std::int64_t data, double width);

// -- the detail pane

// "Version 2.1 · opened yesterday"; empty when neither is known.
QString subtitle(const AppInfo& app, Date now);

// What the app's icon is looked up from (app_icon_source.h): a launcher app's desktop entry, else
// the bundle's path.
QString iconPath(const AppInfo& app);

struct BreakdownGroup {
    QString label;
    std::optional<std::int64_t> bytes;  // absent when none of its locations was measured
    std::vector<std::string> paths;
    bool operator==(const BreakdownGroup&) const = default;
};
// Seven groups over the data kinds, in a fixed order; groups without locations are left out.
std::vector<BreakdownGroup> breakdown(const AppInfo& app);
// One path a line, those under `home` as "~/...".
QString pathsHelp(const std::vector<std::string>& paths, const std::string& home);

// The detail pane's uninstall button, in the sheet's words: "Uninstall <name>…" for an app
// Quillmoor moves itself (`ours`), "Remove the <name> shortcut…" for a shortcut; for one removed
// elsewhere, only its data can go: "Move <name>'s data to Trash…", or "How to remove <name>…" when
// it has no data. Not `named`: the words without the name ("Uninstall…", "Remove shortcut…",
// "Move data to Trash…", "How to remove…"), for a button too narrow for the name; the sheet it
// opens names the app. `listed`: the copy's name (AppsModel::copyName), else the app's own. One
// of several copies is named all the same, by its short name (`copyShort`): "Uninstall from
// Applications…".
QString uninstallButton(const AppInfo& app, bool ours, bool named = true, const QString& listed = {},
                        const QString& copyShort = {});
// What a narrow button names one of several copies by: its name with the version that tells it
// apart ("Inkpot 2.1"), else its file ("Inkpot-2.2.AppImage"), else where it lies ("from
// Applications"); empty for an app without other copies.
QString copyShortName(const AppsModel::CopyName& copy);

// -- the uninstall sheet

// Whole mean months (30.44 days) from `lastOpened` to `now`, halves away from zero, at least 3.
int monthsUnused(Date lastOpened, Date now);
// "[Not opened in <n> months. ]These <count> items will move to the Trash. You can undo for 7
// days." ("This item" for one); with none chosen, "None selected." after the months. A shortcut's
// starts "Only the shortcut is removed; <program> stays installed. " (the program it opens). A
// sheet with nothing to choose (`choosable` false) only says the months, if anything.
QString uninstallSubtitle(const AppInfo& app, int count, Date now, bool choosable = true);

}  // namespace quillmoor::AppsRules
