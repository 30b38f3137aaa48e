// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/telemetry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "test_support/fake_transport.h"

namespace quillmoor {
namespace {

using test::FakeTransport;

// Runs telemetry against a fake backend, a settable clock and hand-fired timers, so batching,
// limits, backoff and consent are checked without real waiting. A recorded event joins a queue;
// the twentieth event or a timer starts a flush, which sends batches and removes those accepted or
// refused for good. Crash reports and feedback skip the queue and go to their own addresses, the
// first with consent, the second without. Tests set a reply, record, let the event loop run or
// wait for the coroutine, then read the recorded request bodies.
const std::string base = "https://backend.test/functions/v1/";
const std::string eventsURL = base + "events";

class TelemetryTest : public ::testing::Test {
protected:
    // Stands in for a real timer: it never fires by itself, a test calls fire, and cancelling just
    // sets the flag.
    struct Timer {
        std::chrono::milliseconds delay;
        std::function<void()> fire;
        bool cancelled = false;
    };

    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    // Two clocks: moving this one drives the backoff, while unixNow gives the "at" stamp of
    // events.
    Date now = Date::fromUnix(1'800'000'000);
    std::int64_t unixNow = 1'800'000'000;
    std::vector<std::shared_ptr<Timer>> timers;
    // Has to stay the last member: make() uses the fake and the defaults, which must be built
    // before it and outlive the result.
    std::unique_ptr<Telemetry> telemetry = make(true);

    // The clocks read the fixture's members on each call, so a test moves time by assigning to
    // them. Every instance made here shares the same fake and defaults.
    std::unique_ptr<Telemetry> make(bool withBackend) {
        TelemetryClocks clocks;
        clocks.now = [this] { return now; };
        clocks.unixSeconds = [this] { return unixNow; };
        clocks.startTimer = [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            // Shared between the list and the cancel function, so a test can still inspect a timer
            // after telemetry has let go of it.
            auto timer = std::make_shared<Timer>(Timer{delay, std::move(fire)});
            timers.push_back(timer);
            return std::function<void()>([timer] { timer->cancelled = true; });
        };
        std::optional<BackendClient> client;
        if (withBackend) client.emplace(FakeTransport::transport(fake), base, "key");
        return std::make_unique<Telemetry>(client, "machine-hash", DeviceInfo{"1.2.3", "12.0.0", "model"}, *defaults,
                                           clocks, std::vector<std::string>{"/export/u/alice"});
    }

    void ok() { fake->replies[eventsURL] = FakeTransport::reply(200, R"({"ok":true})"); }
    void recordLaunches(int count) {
        for (int i = 0; i < count; ++i) telemetry->record(TelemetryEvent::launch());
    }
    // Lets work waiting in the Qt event loop run, such as a flush started by record().
    void settle() { QCoreApplication::processEvents(); }
    std::size_t eventsIn(std::size_t request) const {
        return json::parse(fake->requests.at(request).body)["events"].size();
    }
};

TEST_F(TelemetryTest, NothingIsQueuedWithoutConsentOrWithoutABackend) {
    telemetry->record(TelemetryEvent::launch());
    EXPECT_TRUE(telemetry->queuedSeqs().empty());
    EXPECT_TRUE(timers.empty());

    // With consent given, the absent backend alone must keep the queue empty and make feedback
    // report failure.
    auto offline = make(false);
    offline->setOptIn(true);
    offline->record(TelemetryEvent::launch());
    EXPECT_TRUE(offline->queuedSeqs().empty());
    EXPECT_FALSE(QCoro::waitFor(offline->sendFeedback("Hello", {}, {})));
    EXPECT_TRUE(fake->requests.empty());
}

TEST_F(TelemetryTest, NineteenWaitForTheTimerAndTwentyFlushAtOnce) {
    telemetry->setOptIn(true);
    ok();
    recordLaunches(19);
    settle();
    EXPECT_TRUE(fake->requests.empty());
    ASSERT_EQ(timers.size(), 1u);  // one timer for all nineteen
    EXPECT_EQ(timers[0]->delay, std::chrono::seconds(60));

    // The twentieth event starts the flush without the timer, which is then cancelled.
    telemetry->record(TelemetryEvent::scanFinished(3, 4096, 0.5));
    settle();
    ASSERT_EQ(fake->requests.size(), 1u);
    EXPECT_TRUE(timers[0]->cancelled);
    const Json body = json::parse(fake->requests[0].body);
    EXPECT_EQ(body["machine"], "machine-hash");
    EXPECT_EQ(body["appVersion"], "1.2.3");
    ASSERT_EQ(body["events"].size(), 20u);
    // Index 19 is the event recorded last, so the batch keeps the recording order.
    EXPECT_EQ(body["events"][19], (Json{{"kind", "scan_finished"},
                                        {"payload", {{"files", 3.0}, {"bytes", 4096.0}, {"seconds", 0.5}}},
                                        {"at", 1'800'000'000}}));
    EXPECT_TRUE(telemetry->queuedSeqs().empty());
}

TEST_F(TelemetryTest, TheTimerFlushesAndFlushAlwaysCancelsIt) {
    telemetry->setOptIn(true);
    ok();
    recordLaunches(3);
    ASSERT_EQ(timers.size(), 1u);
    timers[0]->fire();
    settle();
    ASSERT_EQ(fake->requests.size(), 1u);
    EXPECT_EQ(eventsIn(0), 3u);

    recordLaunches(1);
    EXPECT_TRUE(telemetry->timerPending());
    // Opting out must also stop the timer that the new event started.
    telemetry->setOptIn(false);
    EXPECT_FALSE(telemetry->timerPending());
    EXPECT_TRUE(timers.back()->cancelled);
}

TEST_F(TelemetryTest, TheQueueKeepsTheNewestFiveHundredAndSendsFiftyAtATime) {
    telemetry->setOptIn(true);
    test::Gate gate;
    fake->gate = &gate;  // the first flush stays in flight while the queue fills
    ok();
    recordLaunches(20);
    settle();
    // Seqs 0 to 19 are in flight and these are 20 to 520. That makes 521 in the queue, so the cap
    // drops the oldest 21 and leaves 21 to 520.
    recordLaunches(501);
    settle();
    const auto seqs = telemetry->queuedSeqs();
    ASSERT_EQ(seqs.size(), 500u);
    EXPECT_EQ(seqs.front(), 21);
    EXPECT_EQ(seqs.back(), 520);
    ASSERT_EQ(fake->requests.size(), 1u);  // one flush at a time
    gate.release();
    settle();
    // The batch in flight (seqs 0-19) was already dropped by the cap; its success removes nothing
    // newer. Then 500 go out in ten batches of fifty.
    ASSERT_EQ(fake->requests.size(), 11u);
    for (std::size_t i = 1; i < 11; ++i) EXPECT_EQ(eventsIn(i), 50u);
    EXPECT_TRUE(telemetry->queuedSeqs().empty());
}

TEST_F(TelemetryTest, FailuresDropOrKeepTheBatchAsTheirKindSays) {
    struct Case {
        int status;
        std::string body;
        bool kept;
    };
    // The error code decides along with the status: a 500 keeps the batch for "server_error" but
    // not for "Server_Error", so case counts. A 200 whose body says ok is false drops it.
    const std::vector<Case> cases = {
        {200, R"({"ok":false})", false},
        {400, R"({"error":"bad_request"})", false},
        {429, R"({"error":"rate_limited"})", true},
        {500, R"({"error":"server_error"})", true},
        {500, R"({"error":"Server_Error"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A fresh instance keeps the backoff or queue of one case from reaching the next.
        telemetry = make(true);
        telemetry->setOptIn(true);
        fake->requests.clear();
        fake->replies[eventsURL] = FakeTransport::reply(c.status, c.body);
        // One more than a batch holds, so a dropped batch of 50 is followed by a request with the
        // last event.
        recordLaunches(51);
        QCoro::waitFor(telemetry->flush());
        EXPECT_EQ(fake->requests.size(), c.kept ? 1u : 2u);  // a dropped batch goes on with the next
        EXPECT_EQ(telemetry->queuedSeqs().size(), c.kept ? 51u : 0u);
    }
}

TEST_F(TelemetryTest, ATransientFailureBacksOffThreeHundredSecondsByTheClock) {
    telemetry->setOptIn(true);
    recordLaunches(2);
    QCoro::waitFor(telemetry->flush());  // no reply: a network failure
    ASSERT_EQ(fake->requests.size(), 1u);
    const std::string failedBody = fake->requests[0].body;

    ok();
    // At 299 seconds the flush returns without a request; one second more reaches the limit and
    // sends.
    now = now.adding(299);
    QCoro::waitFor(telemetry->flush());
    EXPECT_EQ(fake->requests.size(), 1u);

    now = now.adding(1);
    QCoro::waitFor(telemetry->flush());
    ASSERT_EQ(fake->requests.size(), 2u);
    EXPECT_EQ(fake->requests[1].body, failedBody);  // same events, same "at"

    // A clock set back does not hold the queue hostage.
    fake->replies.clear();
    recordLaunches(1);
    QCoro::waitFor(telemetry->flush());
    ok();
    now = now.adding(-1000);
    QCoro::waitFor(telemetry->flush());
    // Two requests from before, the new failure, and the one sent after the clock went back.
    EXPECT_EQ(fake->requests.size(), 4u);
    EXPECT_TRUE(telemetry->queuedSeqs().empty());
}

TEST_F(TelemetryTest, EventsRecordedInFlightStayAndOptingOutEndsTheFlush) {
    telemetry->setOptIn(true);
    ok();
    test::Gate gate;
    fake->gate = &gate;
    recordLaunches(2);
    auto flushing = telemetry->flush();
    recordLaunches(1);
    gate.release();
    QCoro::waitFor(std::move(flushing));
    ASSERT_EQ(fake->requests.size(), 2u);  // the late event went in a second batch of the same flush
    EXPECT_EQ(eventsIn(1), 1u);

    // The first gate is already open, so holding the next request takes a new one.
    test::Gate second;
    fake->gate = &second;
    recordLaunches(2);
    auto again = telemetry->flush();
    // Empties the queue while two events are in flight. The flush then finds nothing more to send
    // and ends, so the total stays at two earlier requests plus this one.
    telemetry->setOptIn(false);
    EXPECT_TRUE(telemetry->queuedSeqs().empty());
    second.release();
    QCoro::waitFor(std::move(again));
    EXPECT_EQ(fake->requests.size(), 3u);
    EXPECT_FALSE(telemetry->flushing());
}

TEST_F(TelemetryTest, TheFlushAtQuitAbortsItsRequestWithinTwoSeconds) {
    telemetry->setOptIn(true);
    ok();
    recordLaunches(1);
    // The request carries the time limit itself, which is why the test reads its timeout instead
    // of measuring how long the call takes.
    QCoro::waitFor(telemetry->flushAtQuit());
    ASSERT_EQ(fake->requests.size(), 1u);
    EXPECT_LE(fake->requests[0].timeout, std::chrono::milliseconds(2000));
    EXPECT_GT(fake->requests[0].timeout, std::chrono::milliseconds(0));
}

TEST_F(TelemetryTest, CrashReportsAreRedactedLimitedAndNeedConsent) {
    const std::string crashURL = base + "crash";
    fake->replies[crashURL] = FakeTransport::reply(200, R"({"ok":true})");
    const std::string report =
        R"({"frames":[{"image":"/home/alice/.local/bin/tool","n":3},"libc.so.6","/usr/lib/x.so"],)"
        R"("/Users/key":"/export/u/alice/doc","ok":true,"none":null})";
    QCoro::waitFor(telemetry->sendCrash(report));
    EXPECT_TRUE(fake->requests.empty());  // not opted in

    telemetry->setOptIn(true);
    QCoro::waitFor(telemetry->sendCrash(report));
    ASSERT_EQ(fake->requests.size(), 1u);
    const Json body = json::parse(fake->requests[0].body);
    EXPECT_EQ(body["osVersion"], "12.0.0");
    // Values under a home folder are replaced, including the one passed to the constructor. Keys
    // are left alone, so "/Users/key" stays, as do system library paths.
    EXPECT_EQ(body["payload"], json::parse(R"({"frames":[{"image":"<redacted>","n":3},"libc.so.6","/usr/lib/x.so"],)"
                                           R"("/Users/key":"<redacted>","ok":true,"none":null})"));

    // Builds a JSON object of exactly `size` bytes: 6 for the opening, 2 for the end, the rest
    // filler. The size must be at least 8, or the unsigned subtraction wraps.
    const auto padded = [](std::size_t size) {
        std::string text = R"({"p":")";
        text += std::string(size - text.size() - 2, 'x');
        return text + "\"}";
    };
    // 262,144 bytes is the largest report sent. One byte more, an array at the top level and
    // broken JSON are each refused without a request, so the count ends at two.
    QCoro::waitFor(telemetry->sendCrash(padded(262'144)));
    QCoro::waitFor(telemetry->sendCrash(padded(262'145)));
    QCoro::waitFor(telemetry->sendCrash("[1,2]"));
    QCoro::waitFor(telemetry->sendCrash("{not json"));
    EXPECT_EQ(fake->requests.size(), 2u);
}

TEST_F(TelemetryTest, FeedbackIsSentWithoutConsentAndReportsTheOutcome) {
    const std::string feedbackURL = base + "feedback";
    fake->replies[feedbackURL] = FakeTransport::reply(200, R"({"ok":true})");
    // Consent is never given in this test. A message that is empty after trimming fails before any
    // request.
    EXPECT_FALSE(QCoro::waitFor(telemetry->sendFeedback(" \n\t ", {}, {})));
    EXPECT_TRUE(fake->requests.empty());

    // The only folder name has a slash and is filtered out, so the body leaves out the "folders"
    // key instead of sending an empty list.
    EXPECT_TRUE(QCoro::waitFor(telemetry->sendFeedback("  It works  \n", {{"theme", "dark"}}, {"bad/name"})));
    ASSERT_EQ(fake->requests.size(), 1u);
    const Json body = json::parse(fake->requests[0].body);
    EXPECT_EQ(body["message"], "It works");
    EXPECT_EQ(body["diagnostics"], (Json{{"theme", "dark"}}));
    EXPECT_FALSE(body.contains("folders"));

    EXPECT_TRUE(QCoro::waitFor(telemetry->sendFeedback("x", {}, {"Library", "Downloads"})));
    EXPECT_EQ(json::parse(fake->requests[1].body)["folders"], (Json{"Library", "Downloads"}));

    // Success is read from the body, not from the 200 status alone.
    fake->replies[feedbackURL] = FakeTransport::reply(200, R"({"ok":false})");
    EXPECT_FALSE(QCoro::waitFor(telemetry->sendFeedback("x", {}, {})));
}

}  // namespace
}  // namespace quillmoor
