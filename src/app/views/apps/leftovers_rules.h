// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the Leftovers page, kept apart from its view model so each can be tested alone:
// which groups are ticked, how small groups fold into one row, the keyboard ring, how a request
// to show one app's leftovers is answered, the texts of rows and buttons, and the outcome strip.
//
// Thread: GUI thread (pure functions).

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/components/strips/outcome_strip.h"
#include "app/views/apps/relative_date_texts.h"
#include "core/apps/leftovers.h"
#include "core/apps/trashed_app.h"
#include "core/clean/undo_ledger.h"

namespace quillmoor::LeftoverRules {

// Groups of this size or more are big and always get their own row.
inline constexpr std::int64_t bigBytes = 50'000'000;
// The key of the row that stands for the folded small groups; a NUL never occurs in a group id.
std::string smallRowID();

// The user's explicit tick per group id; a group without an entry uses the default.
using Choice = std::map<std::string, bool>;

// A group is ticked by its entry in `choice`, else exactly when it has a display name: a group
// whose app could not be named is offered for review, never preselected. A group no clean can take
// any of (LeftoverGroup::held) is never ticked, whatever `choice` says.
bool ticked(const Choice& choice, const LeftoverGroup& group);
// Whether the user may tick the group: not when no clean can take any of it.
bool tickable(const LeftoverGroup& group);
// Unticks all of the tickable `groups` when every one is ticked, else ticks them all; a held group
// keeps no entry. None tickable: nothing.
void toggleAll(Choice& choice, const std::vector<const LeftoverGroup*>& groups);

// How the list is laid out. Folding needs at least 7 groups, one big one and at least 2 small
// ones; then `small` holds the groups below `bigBytes` and the ring runs big ids, the small-row
// id, then (while expanded) the small ids. Without folding `small` is empty and the ring is every
// id. Indices are into the groups, in list order.
struct Folding {
    bool folded = false;
    std::vector<std::size_t> big;
    std::vector<std::size_t> small;
    std::vector<std::string> ring;
};
Folding fold(const std::vector<LeftoverGroup>& groups, bool smallExpanded);

// The first group whose id equals `id` ignoring letter case (Unicode case folding).
std::optional<std::size_t> findGroup(const std::vector<LeftoverGroup>& groups, const std::string& id);

// A request to show one app's leftovers, as the shell keeps it.
struct Focus {
    std::string id;
    Date asked;
    bool operator==(const Focus&) const = default;
};
// True when a request for an app without groups is to be given up: the apps check that started no
// earlier than the request has finished and found none.
bool dropsFocus(const std::optional<Focus>& focus, bool checkingApps, const std::optional<Date>& inventoryScanStarted,
                const std::vector<LeftoverGroup>& groups);
// The name "Nothing left behind by" shows: the recorded name of the app, else the request's id.
QString nothingLeftName(const std::string& id, const std::map<std::string, TrashedApp>& trashed);

// The letter of a group's tile: the first user-perceived character of the name, upper-cased;
// "?" without a name or when the name starts with nothing that can stand alone.
QString tileLetter(const std::optional<std::string>& displayName);
// The second line of a group row: "Removed about <named relative date> · <n> places" ("Removed
// just now" under a minute), the places alone without a date.
QString detailText(const LeftoverGroup& group, const QDateTime& now);
QString detailText(const LeftoverGroup& group, const RelativeDateTexts& now);
// What no clean can take of the group, in the line Cleanup's rows use for a locked item
// ("8 KB can't be removed: “bus” inside is a socket a program may be listening on"), of its first
// locked item; "" when none of its items is locked.
QString stuckText(const LeftoverGroup& group);
// The row's tooltip: the items' paths, one per line, "~/..." under `home`.
QString helpText(const LeftoverGroup& group, const std::string& home);

// The number of `given` groups with at least one item among the cleaned paths.
int appsCleared(const std::vector<LeftoverGroup>& given, const std::set<std::string>& cleanedIDs);

// The result of this page's last action.
struct Notice {
    struct Cleared {
        int apps = 0;
        std::map<std::string, std::string> failures;
        bool operator==(const Cleared&) const = default;
    };
    struct Restored {
        int count = 0;
        std::map<std::string, RestoreSkip> skipped;
        std::map<std::string, std::string> reasons;
        bool operator==(const Restored&) const = default;
    };
    std::optional<Cleared> cleared;  // exactly one of the two is set
    std::optional<Restored> restored;
    bool operator==(const Notice&) const = default;
};

struct StripInput {
    std::optional<Notice> notice;
    std::optional<QUuid> lastLeftoversBatch;
    std::optional<QUuid> dismissedBatch;
    std::optional<QUuid> lastBatch;
    std::int64_t lastBatchTrashedBytes = 0;
    bool busy = false;
    bool ready = true;  // the session's phase is ready
    std::string home;
};
struct Strip {
    OutcomeStrip content;
    bool busy = false;
    bool operator==(const Strip&) const = default;
};
// The outcome strip below the list, or none. The Undo strip shows only while the session's last
// batch is still this page's leftovers batch.
std::optional<Strip> outcome(const StripInput& in);
// Whether Undo may run now: the session's last batch must still be the leftovers batch the strip
// showed, or the undo would put back another clean's items.
bool mayUndo(const std::optional<QUuid>& shown, const std::optional<QUuid>& lastLeftoversBatch,
             const std::optional<QUuid>& lastBatch);

// "Clear selected" or "Clear selected · 1.2 GB".
QString clearTitle(std::int64_t selectedBytes);
// Why Clear is disabled, or "".
QString clearHelp(bool ready, bool checkingApps, bool inventoryIsCurrent);
// "1 app" or "<n> apps", then " · everything goes to the Trash, undo for 7 days".
QString countLine(std::size_t groups);
// The groups a clear may take something of (held ones left out), for the count line.
std::size_t clearableCount(const std::vector<LeftoverGroup>& groups);

}  // namespace quillmoor::LeftoverRules
