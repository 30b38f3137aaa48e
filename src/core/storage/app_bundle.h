// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An application bundle found on disk, as the bundle scanner reports it and the scan cache keeps it.

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"

namespace quillmoor {

struct AppBundle {
    std::string path;                     // absolute path of the bundle folder; its identity
    std::optional<std::string> bundleID;  // absent when the bundle's information could not be read
    std::string name;                     // display name without ".app"
    std::int64_t bytes = 0;               // allocated size
    bool operator==(const AppBundle&) const = default;
};

// {"path", "bundleID" (left out when absent), "name", "bytes"}; reading throws DecodingError.
Json toJson(const AppBundle& bundle);
AppBundle appBundleFromJson(const Json& value);

}  // namespace quillmoor
