#pragma once

// The anonymous usage events the engine reports: a finished scan, a clean, a launch. A plain
// value compared by case and payload; sending them is the telemetry sink's business.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace quillmoor {

struct ScanFinishedEvent {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    double seconds = 0;
    bool operator==(const ScanFinishedEvent&) const = default;
};

struct CleanEvent {
    std::map<std::string, std::int64_t> byRule;  // rule id -> bytes cleaned under it
    bool operator==(const CleanEvent&) const = default;
};

struct LaunchEvent {
    bool operator==(const LaunchEvent&) const = default;
};

using TelemetryEvent = std::variant<ScanFinishedEvent, CleanEvent, LaunchEvent>;

// The event's "kind" on the wire: "scan_finished", "clean" or "launch".
std::string_view telemetryKind(const TelemetryEvent& event);

}  // namespace quillmoor
