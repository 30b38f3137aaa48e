// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/trashed_app.h"

#include <algorithm>
#include <vector>

#include "support/path_text.h"

namespace quillmoor {

// Trims the record of trashed apps and converts it to and from JSON. pruned drops entries that
// have reached the age limit, sorts the rest newest first and cuts the list; the map it returns is
// in key order again, so the date order only decides which entries survive. The map converters
// hand each app to the single-app converters and pass the identifiers through the same path text
// conversion as names and paths, so the writing and reading sides must change together.
std::map<std::string, TrashedApp> TrashedApp::pruned(const std::map<std::string, TrashedApp>& apps, Date now,
                                                     std::size_t limit) {
    std::vector<const std::pair<const std::string, TrashedApp>*> kept;
    for (const auto& entry : apps) {
        // The comparison is strict: an entry exactly 7,776,000 seconds old is dropped, while one
        // dated after `now` gives a negative age and stays.
        if (now.since(entry.second.at) < keepSeconds) kept.push_back(&entry);
    }
    // The map iterates by key, so a stable sort by date leaves equal dates in key order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto* a, const auto* b) { return a->second.at > b->second.at; });
    if (kept.size() > limit) kept.resize(limit);
    std::map<std::string, TrashedApp> out;
    for (const auto* entry : kept) out.insert(*entry);
    return out;
}

Json toJson(const TrashedApp& app) {
    Json out = Json::object();
    out["name"] = pathToJson(app.name);
    out["at"] = app.at.sinceReference();
    // A missing program and an empty icon list write no key, and the reader leaves those fields at
    // their defaults, so both survive a round trip.
    if (app.program) out["program"] = pathToJson(*app.program);
    if (!app.icons.empty()) {
        Json icons = Json::array();
        for (const auto& icon : app.icons) icons.push_back(pathToJson(icon));
        out["icons"] = std::move(icons);
    }
    return out;
}

TrashedApp trashedAppFromJson(const Json& value) {
    TrashedApp app{pathAt(value, "name"), Date::fromReference(json::doubleAt(value, "at"))};
    if (const Json* program = json::optional(value, "program")) app.program = pathFromJson(*program, "program");
    if (const Json* icons = json::optional(value, "icons")) {
        if (!icons->is_array()) throw DecodingError("Expected an array for \"icons\".");
        for (const auto& icon : *icons) app.icons.push_back(pathFromJson(icon, "icons"));
    }
    return app;
}

Json toJson(const std::map<std::string, TrashedApp>& apps) {
    Json out = Json::object();
    for (const auto& [id, app] : apps) out[pathToJson(id).get<std::string>()] = toJson(app);
    return out;
}

std::map<std::string, TrashedApp> trashedAppsFromJson(const Json& value) {
    if (!value.is_object()) throw DecodingError("Expected to decode an object of trashed apps.");
    std::map<std::string, TrashedApp> out;
    for (const auto& [id, app] : value.items()) out[pathFromJson(Json(id), "trashedApps")] = trashedAppFromJson(app);
    return out;
}

}  // namespace quillmoor
