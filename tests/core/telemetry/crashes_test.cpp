// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/crashes.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/backend/backend_client.h"
#include "core/telemetry/telemetry.h"
#include "platform/user_defaults.h"
#include "support/json.h"
#include "test_support/fake_transport.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using test::FakeTransport;

// Checks that crash reports handed over on another thread reach the backend as one request per
// report, in the order given, and only once usage reports are switched on. The fake transport
// records each request, so the test can read back what was sent.
TEST(Crashes, ForwardsADeliveryInOrderFromAnyThreadOnlyWithConsent) {
    const std::string base = "https://backend.test/functions/v1/";
    auto fake = std::make_shared<FakeTransport>();
    fake->replies[base + "crash"] = FakeTransport::reply(200, R"({"ok":true})");
    auto defaults = platform::UserDefaults::inMemory();
    Telemetry telemetry(BackendClient(FakeTransport::transport(fake), base, "key"), "machine",
                        DeviceInfo{"1.2.3", "12.0.0", "model"}, *defaults);
    Crashes crashes(telemetry);
    const std::vector<std::string> three{R"({"n":1})", R"({"n":2})", R"({"n":3})"};

    std::thread([&] { crashes.didReceive(three); }).join();
    // The predicate stays false, so this spends its whole limit and gives a wrongly sent request
    // time to show up.
    test::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(fake->requests.empty());  // usage reports are off

    telemetry.setOptIn(true);
    // An empty delivery adds no request: the count below still has to reach exactly three.
    crashes.didReceive({});
    std::thread([&] { crashes.didReceive(three); }).join();
    ASSERT_TRUE(test::waitUntil([&] { return fake->requests.size() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(json::parse(fake->requests[static_cast<std::size_t>(i)].body)["payload"]["n"], i + 1);
    }
}

}  // namespace
}  // namespace quillmoor
