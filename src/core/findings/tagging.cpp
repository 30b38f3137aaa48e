// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/tagging.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/apps/gone_apps.h"
#include "platform/trash.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {
// Builds the finding item for a scan hit and decides whether a data folder belongs to an app that
// is gone. For an item the name comes first, then the tag, then the sizes and flags. A tagger can
// only withdraw an item from preselection, never add it, and the closing lines join that verdict
// with the rule's safety and with what a clean can take. The clock, running apps and sets in use
// come from the context, and no state is kept between calls. The prefix below is shared by the
// code that writes the active tag and the test that recognises it.
constexpr std::string_view activePrefix = "Active \u00B7 ";
}  // namespace

bool Tagging::isActiveTag(std::string_view tag) {
    return tag.starts_with(activePrefix);
}

namespace {

constexpr std::string_view plistSuffix = ".plist";

std::string withoutPlist(std::string_view name) {
    if (name.ends_with(plistSuffix)) name.remove_suffix(plistSuffix.size());
    return std::string(name);
}

// A lone "/" is kept and an empty string stays empty; "/home/a//" becomes "/home/a", so adding one
// slash later gives a clean prefix.
std::string trimmedHome(std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    return std::string(home);
}

std::optional<Date> modificationDate(const std::string& path) {
    struct stat st {};
    // lstat dates a link itself, not its target, so even a dangling link has a date. Any failure
    // reads as "no date" and lets callers fall back.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Date::fromTimespec(st.st_mtim);
}

// Whole days from `then` to `now`, cut toward zero; NaN counts as 0 and huge spans saturate.
std::int64_t wholeDays(Date now, Date then) {
    // Converting NaN or an out-of-range double to an integer is undefined, so those cases are
    // settled before the cast. 1.9 days give 1 and -0.5 gives 0; 9.0e18 lies just under the 64-bit
    // maximum.
    const double days = std::trunc(now.since(then) / 86400.0);
    if (std::isnan(days)) return 0;
    if (days >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    if (days <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(days);
}

// The last component without its extension ("a.b.mov" gives "a.b"; a leading dot is no extension).
std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace

FindingItem Tagging::item(const Hit& hit, const Rule& rule, const std::string& homeFolder, const TagContext& context) {
    const std::string home = trimmedHome(homeFolder);
    // Also serves as the bundle identifier asked of the context, so "com.example.tool.plist" is
    // looked up as "com.example.tool".
    const std::string base = withoutPlist(lastComponent(hit.path));

    std::string name;
    switch (rule.naming) {
        case ChildNaming::lastComponent:
            name = base;
            break;
        case ChildNaming::projectPath: {
            const std::string parent(parentPath(hit.path));
            // The slash keeps a home of "/home/a" from matching "/home/ab". A hit at
            // "/home/a/dev/app/build" is named "dev/app".
            const std::string prefix = home + "/";
            name = parent.starts_with(prefix) ? parent.substr(prefix.size()) : parent;
            break;
        }
        case ChildNaming::appName: {
            std::optional<std::string> app;
            // Calling an empty std::function throws, so it is tested first; the base name then
            // stands in.
            if (context.appName) app = context.appName(base);
            name = app ? *app : base;
            break;
        }
    }

    std::optional<std::string> tag;
    bool tagLock = false;
    // Starts true for safe rules only; the taggers below can only clear it.
    bool candidate = rule.safety == Safety::safe;
    if (rule.tagger) {
        switch (*rule.tagger) {
            case Tagger::idleProject: {
                const std::string project(parentPath(hit.path));
                // The hit's own date is the last resort: the newest project marker wins, then the
                // date of the project folder itself.
                Date activity = hit.modified;
                if (auto newest = newestActivity(project))
                    activity = *newest;
                else if (auto own = modificationDate(project))
                    activity = *own;
                // A date in the future would give negative days; it counts as 0, so the project is
                // active. At the default limit of 60, day 59 is still active and day 60 is idle.
                const std::int64_t days = std::max<std::int64_t>(0, wholeDays(context.now, activity));
                if (days < context.idleDays) {
                    tag = std::string(activePrefix) + std::to_string(days) + (days == 1 ? " day ago" : " days ago");
                    candidate = false;
                } else {
                    tag = "Idle " + std::to_string(days) + (days == 1 ? " day" : " days");
                }
                break;
            }
            case Tagger::aerialInUse: {
                const std::string_view id = withoutExtension(lastComponent(hit.path));
                // Without this exit an unknown set would tag every video "Not in use" and leave
                // those of a safe rule preselected.
                if (context.aerialsInUse.empty()) {
                    candidate = false;
                    break;
                }
                bool inUse = false;
                // A set lookup would be case-sensitive, so the members are compared one by one.
                for (const auto& member : context.aerialsInUse) {
                    if (equalsIgnoringASCIICase(member, id)) {
                        inUse = true;
                        break;
                    }
                }
                if (inUse) {
                    tag = "In use";
                    tagLock = true;
                    candidate = false;
                } else {
                    tag = "Not in use";
                }
                break;
            }
            case Tagger::staleTool: {
                // Compares whole path strings, so both sides must spell the folder alike.
                if (context.toolchainsInUse.contains(hit.path)) {
                    tag = "In use";
                    tagLock = true;
                    candidate = false;
                    break;
                }
                const std::int64_t days = wholeDays(context.now, hit.modified);
                // Months are 30 days, rounded down but at least 1: 29 days give 1 and 65 give 2. A
                // future date also gives 1.
                const std::int64_t months = days >= 30 ? days / 30 : 1;
                tag = "Last used " + std::to_string(months) + " mo ago";
                candidate = false;
                break;
            }
            case Tagger::ownerRunning:
                if (context.isAppRunning && context.isAppRunning(base)) {
                    tag = "Open \u2014 quit to clean";
                    candidate = false;
                }
                break;
        }
    }

    FindingItem item;
    item.path = hit.path;
    item.name = std::move(name);
    // Only what a clean can take is offered; an item of which it can take nothing is shown, locked.
    item.unremovableBytes = std::clamp<std::int64_t>(hit.unremovableBytes, 0, std::max<std::int64_t>(hit.bytes, 0));
    // The clamp keeps the unremovable part between 0 and the hit's size: 100 bytes with 30
    // unremovable offer 70, and with 150 unremovable offer 0.
    item.bytes = hit.bytes - item.unremovableBytes;
    item.hold = hit.hold;
    // Zero bytes alone do not lock an item; there must also be an unremovable part or a cause for
    // holding it.
    const bool outOfReach =
        item.bytes <= 0 && (item.unremovableBytes > 0 || item.hold.cause != platform::HoldCause::none);
    item.inode = hit.inode;
    item.modified = hit.modified;
    item.isDirectory = hit.isDirectory;
    item.tag = std::move(tag);
    item.locked = rule.safety == Safety::keep || tagLock || outOfReach;
    // A preselected item is never locked, because each condition that sets the lock above also
    // fails here.
    item.defaultSelected = rule.safety == Safety::safe && !tagLock && candidate && !outOfReach;
    return item;
}

std::optional<Date> Tagging::newestActivity(const std::string& projectDir) {
    std::optional<Date> newest;
    // Git rewrites its index when files are staged. The date of "src" moves when an entry directly
    // in it is added, removed or renamed, not when a file's contents change.
    for (const char* entry : {"package.json", ".git/index", "src"}) {
        if (auto date = modificationDate(joinPath(projectDir, entry)); date && (!newest || *date > *newest)) {
            newest = date;
        }
    }
    return newest;
}

bool Tagging::isLeftoverID(std::string_view name) {
    std::size_t dots = 0;
    for (char c : name) {
        if (c == '.') ++dots;
        if (c == ' ') return false;
    }
    return dots >= 2 && !name.starts_with("com.apple.") && !name.starts_with("group.");
}

bool Tagging::isUninstalledApp(const std::string& bundleDir, const CopiesLookup& copies, const GoneApps& gone) {
    return isUninstalledApp(bundleDir, copies, gone, platform::Trash());
}

bool Tagging::isUninstalledApp(const std::string& bundleDir, const CopiesLookup& copies, const GoneApps& gone,
                               const platform::Trash& trash) {
    // A launcher entry or icon is a leftover only when its program is gone.
    if (GoneApps::isInLauncherFolder(bundleDir)) return gone.isLeftFile(bundleDir);
    // In the XDG data folders a name proves nothing: only an app known to be gone leaves data.
    if (GoneApps::isInDataFolder(bundleDir)) return gone.known(lastComponent(bundleDir));
    // Only paths outside the launcher and data folders get here; those two are decided above
    // without asking for copies.
    const std::string id = withoutPlist(lastComponent(bundleDir));
    if (!isLeftoverID(id)) return false;
    // With no lookup to ask, the shape of the name alone decides.
    if (!copies) return true;
    for (const auto& copy : copies(id)) {
        // One copy outside the Trash is enough to call the app installed; an empty list falls
        // through to true.
        if (!trash.isInTrash(standardizedPath(copy))) return false;
    }
    return true;
}

}  // namespace quillmoor
