// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/uninstall_plan.h"

#include <algorithm>

#include "platform/flatpak.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// The kinds in the words of a Linux desktop: "~/.local/share" is app data, "~/.config" settings,
// "~/.cache" a cache, "~/.local/state" state.
const char* baseLabel(DataLocationKind kind) {
    switch (kind) {
        case DataLocationKind::applicationSupport:
            return "App data";
        case DataLocationKind::caches:
            return "Cache";
        case DataLocationKind::containers:
            return "Containers";
        case DataLocationKind::groupContainers:
            return "Group Containers";
        case DataLocationKind::preferences:
            return "Settings";
        case DataLocationKind::savedState:
            return "State";
        case DataLocationKind::logs:
            return "Logs";
        case DataLocationKind::httpStorages:
        case DataLocationKind::webKit:
            return "Web data";
    }
    return "";
}

constexpr const char* afterwards = " \u2014 its data can be cleaned here afterwards";
constexpr const char* here = " \u2014 its data can be cleaned here";

// "Paint", "Paint and Draw", "Paint and 2 other apps".
std::string otherApps(const std::vector<std::string>& names) {
    // `names` must not be empty, because the last return reads names[0] as well. Three names give
    // the first one and "2 other apps".
    if (names.size() == 1) return names[0];
    if (names.size() == 2) return names[0] + " and " + names[1];
    return names[0] + " and " + std::to_string(names.size() - 1) + " other apps";
}

// One data location's row: ticked unless it is settings or someone else uses it too.
UninstallItem dataRow(const AppInfo& app, const DataLocation& location) {
    // Each later test overwrites the note of an earlier one, so their order is the priority:
    // unreadable, then used by a copy, then used by other apps, then the settings hint. A settings
    // folder that Paint also claims reads "Settings · Also used by Paint".
    std::optional<std::string> note;
    if (location.kind == DataLocationKind::preferences) note = "keep if you might reinstall";
    if (!location.alsoUsedBy.empty()) note = "Also used by " + otherApps(location.alsoUsedBy);
    if (app.sharedID || location.usedByCopy) note = UninstallPlan::copyNote(app);
    if (!location.bytes) note = "Needs Full Disk Access";
    std::string label = baseLabel(location.kind);
    if (note) label += " \u00B7 " + *note;
    // An unmeasured location shows 0 bytes just like an empty one; this flag tells them apart and
    // makes tickable() false for it.
    const bool measured = location.bytes.has_value();
    const bool selected = measured && location.kind != DataLocationKind::preferences && !app.sharedID &&
                          !location.usedByCopy && location.alsoUsedBy.empty();
    return {std::move(label), location.path, location.bytes.value_or(0), selected, false, measured};
}

// Whether a launcher app may get an app row. A user-local program qualifies when it stands alone,
// with no install folder, or when its larger install may be offered. An app without desktop facts
// gives false; refusalFor judges those by identifier and folder instead.
bool isOurs(const AppInfo& app) {
    const auto& facts = app.bundle.desktop;
    return facts &&
           (facts->source == AppSource::appImage || facts->source == AppSource::shortcut ||
            (facts->source == AppSource::userLocal && (facts->installFolder.empty() || facts->installOffered)));
}

// A user-local program inside a larger install that may be offered, unticked.
bool offersInstall(const AppInfo& app) {
    const auto& facts = app.bundle.desktop;
    return facts && facts->source == AppSource::userLocal && !facts->installFolder.empty() && facts->installOffered;
}

}  // namespace

// `app` is declared first in the struct, so it is filled before refusal and removeCommand are
// computed from it. `info` has been moved from by then and must not be read. The app's own rows
// are added first, by kind and only without a refusal, and the data rows follow in either case.
UninstallPlan::UninstallPlan(AppInfo info, const std::optional<std::vector<std::string>>& appRoots)
    : app(std::move(info)), refusal(refusalFor(app, appRoots)), removeCommand(removeCommandFor(app)) {
    // A shortcut's bundle is its launcher entry, so it must be caught before the general branch,
    // which would list that entry as an app row and then possibly again as "Launcher entry".
    if (!refusal && isShortcut(app)) {
        items.push_back({"Launcher entry", app.bundle.path, app.bundle.bytes, true, true, true});
        for (const auto& icon : app.bundle.desktop->icons)
            items.push_back({"Icon", icon.path, icon.bytes, true, false, true});
    } else if (!refusal && offersInstall(app)) {
        // Nothing of an install that holds more than the program moves unless the user ticks it.
        const std::string& folder = app.bundle.desktop->installFolder;
        items.push_back({std::string(lastComponent(folder)), folder, app.bundle.bytes, false, true, true});
        if (const auto entry = userEntryOf(app))
            items.push_back({"Launcher entry", *entry, app.bundle.desktop->entryBytes, false, false, true});
        // The app row starts unticked here, which is why the plan carries a notice; the other
        // branches set none.
        notice = app.bundle.name + " is part of " + folder +
                 ", which holds more than its program \u2014 tick it to move the whole folder.";
    } else if (!refusal) {
        items.push_back(
            {std::string(lastComponent(app.bundle.path)), app.bundle.path, app.bundle.bytes, true, true, true});
        // userEntryOf returns a path only when desktop facts exist, so reading app.bundle.desktop
        // below needs no check of its own.
        if (const auto entry = userEntryOf(app)) {
            items.push_back({"Launcher entry", *entry, app.bundle.desktop->entryBytes, true, false, true});
            for (const auto& icon : app.bundle.desktop->icons)
                items.push_back({"Icon", icon.path, icon.bytes, true, false, true});
        }
    }
    // A refused app has no row that could take a nested folder along, so its data locations are
    // all listed, even those inside the bundle.
    for (const auto& location : app.data) {
        // A folder inside the app's own goes with the app's row.
        if (!refusal && isWithin(location.path, app.bundle.path)) continue;
        items.push_back(dataRow(app, location));
    }
}

std::vector<std::string> UninstallPlan::keepForCopies() {
    std::vector<std::string> unticked;
    // With sharedID set, dataRow has already given each data row the copy note and no tick, so
    // there is nothing to change, and ticks the user has set since are kept.
    if (app.sharedID) return unticked;
    for (auto& location : app.data) {
        if (location.usedByCopy) continue;
        // Must be set before dataRow runs below, which reads it for both the note and the tick. It
        // also makes a second call skip this location and leave later ticks alone.
        location.usedByCopy = true;
        for (auto& item : items) {
            if (item.isBundle || item.path != location.path) continue;
            if (item.selected && item.measured) unticked.push_back(item.path);
            // dataRow returns a fresh row without a held reason, so the reason is taken out before
            // the row is replaced and put back afterwards; otherwise a held row would become
            // tickable again.
            std::optional<std::string> held = std::move(item.held);
            item = dataRow(app, location);
            if (held) item.selected = false;
            item.held = std::move(held);
        }
    }
    return unticked;
}

std::string UninstallPlan::copyNote(const AppInfo& app) {
    return "Another copy of " + app.bundle.name + " still uses this";
}

std::string UninstallPlan::runsFrom(const AppInfo& app) {
    const auto& facts = app.bundle.desktop;
    if (!facts) return {};
    // refusalFor is called without app folders, which makes no difference here: they are consulted
    // only for an app without desktop facts, and those returned above.
    return refusalFor(app) ? facts->executable.value_or(std::string()) : app.bundle.path;
}

std::int64_t UninstallPlan::selectedBytes() const {
    std::int64_t total = 0;
    for (const auto& item : items) {
        // `selected` is a public field, so a row could be marked without going through tick(); the
        // tickable() test keeps such a row out of the total.
        if (item.selected && item.tickable()) total = bytes::add(total, item.bytes);
    }
    return total;
}

std::optional<std::string> UninstallPlan::refusalFor(const AppInfo& app,
                                                     const std::optional<std::vector<std::string>>& appRoots) {
    const std::string& name = app.bundle.name;
    // Comes first because a Flatpak app has no desktop facts and would otherwise be judged as a
    // bundle by the folder test at the end.
    if (removeCommandFor(app)) return "Remove " + name + " with the command below" + afterwards;
    if (app.bundle.desktop) {
        if (isOurs(app)) return std::nullopt;
        // isOurs has already let through the user-local programs that stand alone or whose install
        // may be offered, so installFolder is not empty in this branch.
        if (const auto& facts = *app.bundle.desktop; facts.source == AppSource::userLocal) {
            if (!facts.installManager.empty())
                return "Remove " + name + " with " + facts.installManager + ", which manages " + facts.installFolder +
                       afterwards;
            return name + " is part of " + facts.installFolder +
                   ", which holds more than its program, so Quillmoor moves none of it" + here;
        }
        if (app.bundle.desktop->source == AppSource::package)
            return "Remove " + name + " with your software manager" + afterwards;
        // Installed by hand outside the home folder (an AppImage in /opt, a program in
        // /usr/local): no software manager knows it, and it is not the user's to move from here.
        if (app.bundle.desktop->executable)
            return name + " is installed outside your home folder, so Quillmoor can't move it" + here;
        return "Quillmoor can't find the program " + name + " runs, so it can't move it" + here;
    }
    // A bundle the safety gate would turn down is never offered: it has no identifier, or does
    // not lie directly in an app folder.
    const std::string parent = asciiLower(parentPath(app.bundle.path));
    // Without `appRoots` the folder test is skipped. With them the whole parent path must match,
    // ignoring ASCII case: for the root "/Applications", "/applications/Paint.app" passes and
    // "/Applications/Tools/Paint.app" does not.
    const bool inRoot = !appRoots || std::any_of(appRoots->begin(), appRoots->end(),
                                                 [&](const std::string& root) { return asciiLower(root) == parent; });
    if (!app.bundle.bundleID || !inRoot) return name + " is not in an app folder \u2014 move it to the Trash yourself";
    return std::nullopt;
}

std::optional<std::string> UninstallPlan::removeCommandFor(const AppInfo& app) {
    const auto& facts = app.bundle.desktop;
    if (facts && facts->source == AppSource::snap) {
        // Shown for copying into a terminal: only a name snapd itself would accept.
        const bool plain = !facts->owner.empty() && std::all_of(facts->owner.begin(), facts->owner.end(), [](char c) {
            // The emptiness test before this is needed because all_of is true for an empty range.
            // A space or a semicolon in the name yields no command, since a shell would not read
            // it as a single plain word.
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
        return plain ? std::optional("snap remove " + facts->owner) : std::nullopt;
    }
    if (facts || !app.bundle.bundleID || !platform::isFlatpakAppFolder(app.bundle.path)) return std::nullopt;
    // The system installation lies in "/var/lib/flatpak"; any other is a user's.
    const bool user = !app.bundle.path.starts_with("/var/lib/flatpak/");
    // An app with the identifier org.example.Paint under "/var/lib/flatpak/" gives "flatpak
    // uninstall org.example.Paint"; one in a folder elsewhere gives "flatpak uninstall --user
    // org.example.Paint".
    return std::string("flatpak uninstall ") + (user ? "--user " : "") + *app.bundle.bundleID;
}

bool UninstallPlan::isShortcut(const AppInfo& app) {
    return app.bundle.desktop && app.bundle.desktop->source == AppSource::shortcut;
}

bool UninstallPlan::tick(const std::string& path, bool selected) {
    const auto row =
        std::find_if(items.begin(), items.end(), [&](const UninstallItem& item) { return item.path == path; });
    if (row == items.end() || !row->tickable()) return false;
    row->selected = selected;
    // From here on the requested row has been changed, so each exit returns true; what remains is
    // whether other rows go along with it.
    if (!row->isBundle || !app.bundle.desktop || !app.bundle.desktop->executable) return true;
    const auto entry = userEntryOf(app);
    // The entry and its icons follow only when the program the entry starts lies within the row
    // being ticked. Otherwise they keep their own ticks.
    if (!entry || !isWithin(*app.bundle.desktop->executable, row->path)) return true;
    const auto& icons = app.bundle.desktop->icons;
    const auto follows = [&](const UninstallItem& item) {
        return item.path == *entry ||
               std::any_of(icons.begin(), icons.end(), [&](const auto& icon) { return icon.path == item.path; });
    };
    // Rows held back or unmeasured are passed over, so ticking the app row cannot tick them by the
    // side door.
    for (auto& item : items)
        if (follows(item) && !item.isBundle && item.tickable()) item.selected = selected;
    return true;
}

std::vector<std::string> UninstallPlan::holdBack(const std::map<std::string, std::string>& refused) {
    std::vector<std::string> held;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto reason = refused.find(items[i].path);
        // A row already held keeps its first reason and is not reported again.
        if (reason == refused.end() || items[i].held) continue;
        // What goes along with the app row stays unticked with it.
        if (items[i].isBundle && items[i].tickable()) tick(items[i].path, false);
        // The tick() call above has to come before `held` is set, because tick() turns away a row
        // that is not tickable and the entry and icons would then stay ticked. Clearing the tick
        // here covers the rows that did not go through tick().
        items[i].selected = false;
        items[i].held = reason->second;
        held.push_back(items[i].path);
    }
    return held;
}

// Works on its own copy of the plan, so the caller's stays as it was unless moved in. The notice
// is dropped because it asks the user to tick an app row that is removed here. `exists` is asked
// only about rows that are not the app's own.
UninstallPlan UninstallPlan::leftBy(UninstallPlan plan, const std::function<bool(const std::string&)>& exists) {
    plan.gone = true;
    plan.notice.reset();
    std::erase_if(plan.items, [&](const UninstallItem& item) {
        return item.isBundle || item.path == plan.app.bundle.path || !exists(item.path);
    });
    return plan;
}

std::optional<std::string> UninstallPlan::userEntryOf(const AppInfo& app) {
    if (!isOurs(app)) return std::nullopt;
    const std::string& entry = app.bundle.desktop->entry;
    // The entry must lie directly in that folder:
    // "/home/me/.local/share/applications/paint.desktop" counts, while one in
    // "/usr/share/applications" or in a subfolder does not, so no row is made for it.
    if (!parentPath(entry).ends_with("/.local/share/applications")) return std::nullopt;
    return entry;
}

}  // namespace quillmoor
