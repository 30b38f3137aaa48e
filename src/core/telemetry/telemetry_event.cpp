// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/telemetry_event.h"

#include <cmath>

namespace quillmoor {

// Builds usage events through factory functions and turns them into their wire form. A factory
// fills the fields of its kind and leaves the others at their defaults, so equality compares
// meaningful fields, and wireKind() and payload() need only look at kind_. Rule ids are kept as
// given and filtered when payload() runs, so byRule() can return more entries than the payload
// holds.
TelemetryEvent TelemetryEvent::scanFinished(std::int64_t files, std::int64_t bytes, double seconds) {
    TelemetryEvent event;
    event.kind_ = Kind::scanFinished;
    event.files_ = files;
    event.bytes_ = bytes;
    event.seconds_ = seconds;
    return event;
}

TelemetryEvent TelemetryEvent::clean(std::map<std::string, std::int64_t> byRule) {
    TelemetryEvent event;
    event.kind_ = Kind::clean;
    event.byRule_ = std::move(byRule);
    return event;
}

TelemetryEvent TelemetryEvent::launch() {
    // The member defaults already describe a launch.
    return TelemetryEvent();
}

std::string TelemetryEvent::wireKind() const {
    switch (kind_) {
        case Kind::scanFinished:
            return "scan_finished";
        case Kind::clean:
            return "clean";
        case Kind::launch:
            return "launch";
    }
    return "launch";
}

JSONValue TelemetryEvent::payload() const {
    JSONValue payload = JSONValue::object();
    switch (kind_) {
        case Kind::scanFinished:
            // Counts above 2^53 may be rounded by this conversion.
            payload["files"] = static_cast<double>(files_);
            payload["bytes"] = static_cast<double>(bytes_);
            // JSON has no number for infinity or NaN.
            payload["seconds"] = std::isfinite(seconds_) ? seconds_ : 0.0;
            break;
        case Kind::clean: {
            JSONValue byRule = JSONValue::object();
            for (const auto& [rule, bytes] : byRule_) {
                // An id such as "a/b" is left out, because "/" is not an allowed character.
                if (isRuleKey(rule)) byRule[rule] = static_cast<double>(bytes);
            }
            payload["byRule"] = std::move(byRule);
            break;
        }
        case Kind::launch:
            break;
    }
    return payload;
}

bool isRuleKey(std::string_view key) {
    if (key.empty() || key.size() > 100) return false;
    for (const char c : key) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace quillmoor
