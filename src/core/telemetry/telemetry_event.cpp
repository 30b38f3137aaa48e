#include "core/telemetry/telemetry_event.h"

namespace quillmoor {

std::string_view telemetryKind(const TelemetryEvent& event) {
    struct Kind {
        std::string_view operator()(const ScanFinishedEvent&) const { return "scan_finished"; }
        std::string_view operator()(const CleanEvent&) const { return "clean"; }
        std::string_view operator()(const LaunchEvent&) const { return "launch"; }
    };
    return std::visit(Kind{}, event);
}

}  // namespace quillmoor
