// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What reports to the backend say about the machine: the app version, the OS version and the
// hardware model, computed once per launch and never stored.

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quillmoor {

struct DeviceInfo {
    std::string appVersion;  // one to four dot-separated runs of digits, or "0"
    std::string osVersion;   // always "major.minor.patch", e.g. "12.0.0"; "0.0.0" when unknown
    std::string model;       // the hardware model, or "unknown"

    // `appVersion` is the raw version text of the running app (for example "0.2.0-dev").
    // Never fails.
    static DeviceInfo current(std::string_view appVersion);
    // The hardware model from the platform, or "unknown"; invalid UTF-8 is replaced.
    static std::string hardwareModel();

    // The cleaned version: the leading run of ASCII digits and dots, split at dots with empty
    // pieces dropped, at most four pieces, joined with "."; "0" when nothing is left.
    static std::string cleanVersion(std::string_view raw);

    Json toJson() const;
    // Requires all three keys as texts; throws DecodingError.
    static DeviceInfo fromJson(const Json& json);

    bool operator==(const DeviceInfo&) const = default;
};

}  // namespace quillmoor
