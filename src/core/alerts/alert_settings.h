// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stored state of the disk alerts: the user's choices and whether the low-disk alert is armed.
// Both are JSON records kept as data in the user defaults; a record that does not decode reads
// as the defaults.

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"

namespace quillmoor {

struct AlertSettings {
    std::int64_t thresholdPercent = 10;  // low-disk threshold, percent of the volume's capacity
    bool leftoversAfterTrash = true;     // offer to clean an app's leftovers after it is trashed
    bool weekly = false;                 // the weekly reclaimable-space summary

    // All three keys, always.
    Json toJson() const;
    // Each key optional (missing or null takes its default); a wrong type throws DecodingError.
    static AlertSettings fromJson(const Json& json);

    bool operator==(const AlertSettings&) const = default;
};

struct LowDiskState {
    bool armed = true;  // the next drop below the threshold raises the alert

    Json toJson() const;
    // A missing "armed" is true; a wrong type throws DecodingError.
    static LowDiskState fromJson(const Json& json);

    bool operator==(const LowDiskState&) const = default;
};

}  // namespace quillmoor
