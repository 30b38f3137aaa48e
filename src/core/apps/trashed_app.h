// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An app the user moved to the Trash, as the session remembers it: the name it had, when it went
// and, for an app whose program lives in the home folder (an AppImage, a user's own program), the
// path that program was at: a program back at that path is the app installed again; and the icon
// files of its own that its launcher entry showed, which nothing shows once it is gone. The session keeps a dictionary
// from lower-cased bundle identifier to TrashedApp in the user defaults ("quillmoor.trashedApps", as JSON data) and
// prunes it on every load and change.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/date.h"
#include "support/json.h"

namespace quillmoor {

struct TrashedApp {
    std::string name;
    Date at;
    std::optional<std::string> program = std::nullopt;
    std::vector<std::string> icons = {};

    static constexpr double keepSeconds = 7'776'000;  // 90 days

    // The entries recorded less than 90 days before `now` (later dates stay), newest first, cut to
    // the first `limit`. Among equal dates the smaller key is kept first, so the result is stable.
    static std::map<std::string, TrashedApp> pruned(const std::map<std::string, TrashedApp>& apps, Date now,
                                                    std::size_t limit);

    bool operator==(const TrashedApp&) const = default;
};

// {"name": ..., "at": seconds since 2001, "program": path (left out when absent), "icons": [path]
// (left out when empty)}; "name" and "at"
// required on reading (DecodingError otherwise).
Json toJson(const TrashedApp& app);
TrashedApp trashedAppFromJson(const Json& value);

// The dictionary as one JSON object keyed by the identifiers (the defaults value's content).
Json toJson(const std::map<std::string, TrashedApp>& apps);
std::map<std::string, TrashedApp> trashedAppsFromJson(const Json& value);

}  // namespace quillmoor
