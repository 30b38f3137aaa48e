// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/telemetry_event.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillmoor {
namespace {

// Pins the kind and JSON payload each telemetry event puts on the wire, and that events compare
// equal by both. Events come from factory functions, which also clean their input, so a payload
// holds just finite numbers and accepted rule names.
TEST(TelemetryEvent, PayloadsOnTheWire) {
    EXPECT_EQ(TelemetryEvent::launch().wireKind(), "launch");
    EXPECT_EQ(TelemetryEvent::launch().payload(), JSONValue::object());

    const auto scan = TelemetryEvent::scanFinished(12, 3'000'000'000, 1.5);
    EXPECT_EQ(scan.wireKind(), "scan_finished");
    // Counts are sent as floating-point numbers, hence 12.0, and the text comparison fixes the key
    // order too.
    EXPECT_EQ(json::dump(scan.payload()), R"({"files":12.0,"bytes":3000000000.0,"seconds":1.5})");
    // JSON has no form for infinity or NaN, so such a duration becomes 0.
    for (const double odd : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(TelemetryEvent::scanFinished(1, 1, odd).payload()["seconds"], 0.0);
    }

    const std::string longest(100, 'a');
    // A name of 100 characters passes and one of 101 does not; a space, a slash, non-ASCII letters
    // or an empty name also drop the entry.
    const auto clean = TelemetryEvent::clean(
        {{"appCaches", 5}, {"has space", 1}, {"a/b", 1}, {"ünï", 1}, {"", 1}, {longest, 7}, {longest + "a", 1}});
    EXPECT_EQ(clean.wireKind(), "clean");
    const JSONValue byRule = clean.payload()["byRule"];
    EXPECT_EQ(byRule.size(), 2u);
    EXPECT_EQ(byRule["appCaches"], 5.0);
    EXPECT_EQ(byRule[longest], 7.0);
    EXPECT_EQ(TelemetryEvent::clean({{"bad key", 1}}).payload(), (JSONValue{{"byRule", JSONValue::object()}}));
}

TEST(TelemetryEvent, EqualByKindAndPayload) {
    EXPECT_EQ(TelemetryEvent::launch(), TelemetryEvent::launch());
    EXPECT_EQ(TelemetryEvent::clean({{"a", 1}}), TelemetryEvent::clean({{"a", 1}}));
    EXPECT_NE(TelemetryEvent::clean({{"a", 1}}), TelemetryEvent::clean({{"a", 2}}));
    EXPECT_NE(TelemetryEvent::scanFinished(1, 2, 3), TelemetryEvent::scanFinished(1, 2, 4));
}

}  // namespace
}  // namespace quillmoor
