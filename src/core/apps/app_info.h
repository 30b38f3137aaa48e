// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One installed application of the app inventory: its bundle, version, the data it keeps in the
// user's Library (data locations, each with its size) and when it was last opened. Plain values;
// the inventory that builds them lives elsewhere. Stored in the scan cache ("appInventory").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/app_bundle.h"
#include "platform/take_rule.h"
#include "support/date.h"
#include "support/enum_names.h"
#include "support/json.h"

namespace quillmoor {

// The kinds of per-app data under "Library"; declaration order is the order locations are listed in.
enum class DataLocationKind {
    applicationSupport,
    caches,
    containers,
    groupContainers,
    preferences,
    savedState,
    logs,
    httpStorages,
    webKit
};
template <>
struct EnumNames<DataLocationKind> {
    static constexpr std::array<std::string_view, 9> names{
        "applicationSupport", "caches", "containers",   "groupContainers", "preferences",
        "savedState",         "logs",   "httpStorages", "webKit"};
};

struct DataLocation {
    DataLocationKind kind = DataLocationKind::applicationSupport;
    std::string path;                          // the kind's folder, "/", the entry name
    std::optional<std::int64_t> bytes;         // absent when reading it would raise a privacy prompt
    std::vector<std::string> alsoUsedBy = {};  // the names of the other apps that claim it too
    bool usedByCopy = false;                   // another installed copy of the app claims it too
    // A cache folder that clearing the app's caches empties rather than takes (its own
    // "~/.cache/<name>", a Flatpak app's "~/.var/app/<id>/cache"): the folder's own entry, which
    // stays. 0 for anything else.
    std::int64_t folderBytes = 0;
    // Of a `caches` location's bytes, what a clear could not take: it lies in folders the user may
    // not change (with the folders above it). 0 for anything else.
    std::int64_t unremovableBytes = 0;
    platform::Hold hold = {};  // why, when something stays
    const std::string& id() const { return path; }
    bool operator==(const DataLocation&) const = default;
};

struct AppInfo {
    AppBundle bundle;
    std::optional<std::string> version;
    bool isApple = false;  // comes with the operating system
    std::vector<DataLocation> data;
    std::optional<Date> lastOpened;
    bool sharedID = false;  // another scanned bundle carries the same identifier (lower-cased)

    const std::string& id() const { return bundle.path; }
    // The bundle's bytes plus every location's bytes, an absent size counting 0.
    std::int64_t totalBytes() const;
    // The `caches` locations whose last component, lower-cased, does not begin with "com.apple.".
    std::vector<DataLocation> clearableCaches() const;
    // What clearing them can take: their bytes less the folders a clear leaves (`folderBytes`) and
    // what lies out of the user's reach (`unremovableBytes`).
    std::int64_t clearableCachesBytes() const;

    bool operator==(const AppInfo&) const = default;
};

// DataLocation: {"kind", "path", "bytes" (left out when absent), "alsoUsedBy" (left out when empty),
// "usedByCopy" (left out when false), "folderBytes" (left out when 0), "unremovableBytes" (left out
// when 0), "hold" (left out when nothing stays)}.
// AppInfo: {"bundle", "version" (optional), "isApple", "data", "lastOpened" (optional), "sharedID"};
// a missing "sharedID" reads as false. Reading throws DecodingError.
Json toJson(const DataLocation& location);
Json toJson(const AppInfo& app);
DataLocation dataLocationFromJson(const Json& value);
AppInfo appInfoFromJson(const Json& value);

}  // namespace quillmoor
