#pragma once

// What deleted apps left behind: the items of the "appLeftovers" finding grouped per app, and the
// bytes a trashed app is known to keep under its own identifier. Stateless functions.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/apps/app_info.h"
#include "core/apps/trashed_app.h"
#include "core/findings/finding.h"
#include "support/date.h"

namespace quillmoor {

struct LeftoverGroup {
    std::string id;                          // the app identifier, as its first item spells it
    std::optional<std::string> displayName;  // the app's name when known
    std::vector<FindingItem> items;          // in the finding's order
    std::optional<Date> removedAbout;        // when the app went, or the newest item's date

    std::int64_t bytes() const;
    bool operator==(const LeftoverGroup&) const = default;
};

namespace Leftovers {

// An item's app identifier: its last path component less a trailing ".plist" (exact case).
std::string appKey(const std::string& path);

// The finding's items grouped by lower-cased app identifier, items of `excluding` (lower-cased
// ids of installed apps) left out; names and dates from `trashed` where it knows the app. Larger
// groups first, equal sizes by id. Empty without a finding.
std::vector<LeftoverGroup> group(const std::optional<Finding>& finding, const std::set<std::string>& excluding,
                                 const std::map<std::string, TrashedApp>& trashed);

// The bytes of the locations named exactly (ignoring case) after the bundle identifier: support,
// caches and containers by the id, preferences by the id plus ".plist". 0 for an id that does not
// look like a third-party bundle identifier.
std::int64_t listedBytes(const std::string& bundleID, const std::vector<DataLocation>& data);

}  // namespace Leftovers

}  // namespace quillmoor
