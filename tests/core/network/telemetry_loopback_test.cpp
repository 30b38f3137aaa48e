// SPDX-License-Identifier: GPL-3.0-or-later
// Feedback and usage reports end to end: the telemetry posts through the production transport to
// a real HTTP server on 127.0.0.1, with the backend's headers, and nothing that names the user or
// a place on their disk leaves the machine, whatever the caller hands in.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "core/backend/backend_client.h"
#include "core/telemetry/telemetry.h"
#include "loopback_server.h"
#include "platform/user_defaults.h"

namespace quillmoor {
namespace {

using test::CannedReply;
using test::LoopbackServer;
using namespace std::chrono_literals;

TEST(TelemetryLoopbackTest, FeedbackAndAUsageBatchCarryTheHeadersAndNoPathOrUserName) {
    LoopbackServer server;
    const CannedReply ok{200, {{"Content-Type", "application/json"}}, R"({"ok": true})", 0};
    server.route("/functions/v1/feedback", ok);
    server.route("/functions/v1/events", ok);
    const std::string key = "pub_test_key_0123456789";
    auto defaults = platform::UserDefaults::inMemory();
    BackendClient client(HttpTransport::live({.userAgent = {}, .timeout = 10s, .maxBodyBytes = 64 * 1024}),
                         server.baseUrl() + "functions/v1/", key);
    Telemetry telemetry(client, "machine-hash", DeviceInfo{"1.2.3", "12.0.0", "ThinkPad"}, *defaults, {},
                        {"/home/alice"});

    // What a careless caller might hand in: a path as a value, a path as a folder, a file name.
    const std::map<std::string, std::string> diagnostics{{"appVersion", "1.2.3"},
                                                         {"fullDiskAccess", "on"},
                                                         {"rule.caches", "4096"},
                                                         {"lastFolder", "/home/alice/Secret"},
                                                         {"../home", "x"}};
    const std::vector<std::string> folders{"Library", "/home/alice/Documents", "Projects"};
    ASSERT_TRUE(QCoro::waitFor(telemetry.sendFeedback("  The map is slow\n", diagnostics, folders)));

    telemetry.setOptIn(true);
    for (int i = 0; i < 20; ++i) telemetry.record(TelemetryEvent::scanFinished(1000 + i, 4096, 1.5));
    QCoro::waitFor(telemetry.flush());

    const auto feedback = server.requestsFor("/functions/v1/feedback");
    const auto events = server.requestsFor("/functions/v1/events");
    ASSERT_EQ(feedback.size(), 1u);
    ASSERT_EQ(events.size(), 1u);
    for (const auto* request : {&feedback[0], &events[0]}) {
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->header("apikey"), key);
        EXPECT_EQ(request->header("Content-Type"), "application/json");
        EXPECT_EQ(request->body.find("/home"), std::string::npos) << request->body;
        EXPECT_EQ(request->body.find("alice"), std::string::npos) << request->body;
        EXPECT_EQ(request->body.find("Secret"), std::string::npos) << request->body;
    }
    const Json sent = json::parse(feedback[0].body);
    EXPECT_EQ(sent["message"], "The map is slow");
    EXPECT_EQ(sent["folders"], (Json{"Library", "Projects"}));
    EXPECT_EQ(sent["diagnostics"], (Json{{"appVersion", "1.2.3"}, {"fullDiskAccess", "on"}, {"rule.caches", "4096"}}));
    EXPECT_EQ(json::parse(events[0].body)["events"].size(), 20u);
}

}  // namespace
}  // namespace quillmoor
