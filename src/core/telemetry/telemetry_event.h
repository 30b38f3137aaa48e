// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An anonymous usage event: a finished scan, a clean, a launch. Events carry counts and rule ids
// only, never a path or a name.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quillmoor {

// The JSON value type of payloads, crash reports and the event queue. Numbers in payloads are
// stored as doubles, as they travel on the wire.
using JSONValue = Json;

class TelemetryEvent {
public:
    enum class Kind { scanFinished, clean, launch };

    static TelemetryEvent scanFinished(std::int64_t files, std::int64_t bytes, double seconds);
    static TelemetryEvent clean(std::map<std::string, std::int64_t> byRule);
    static TelemetryEvent launch();

    Kind kind() const { return kind_; }
    std::int64_t files() const { return files_; }
    std::int64_t bytes() const { return bytes_; }
    double seconds() const { return seconds_; }
    const std::map<std::string, std::int64_t>& byRule() const { return byRule_; }

    // "scan_finished", "clean" or "launch".
    std::string wireKind() const;
    // The "payload" object: every number a double; a non-finite duration is 0; rule ids that are
    // not rule keys (see isRuleKey) are left out of "byRule".
    JSONValue payload() const;

    // Equal by kind and payload fields (two launches are equal).
    bool operator==(const TelemetryEvent&) const = default;

private:
    TelemetryEvent() = default;
    Kind kind_ = Kind::launch;
    std::int64_t files_ = 0;
    std::int64_t bytes_ = 0;
    double seconds_ = 0;
    std::map<std::string, std::int64_t> byRule_;
};

// 1 to 100 characters, each an ASCII letter or digit, ".", "_" or "-".
bool isRuleKey(std::string_view key);

}  // namespace quillmoor
