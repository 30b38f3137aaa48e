// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/session_loader.h"

#include <atomic>
#include <stdexcept>

#include "session_fixture.h"
#include "test_support/manual_sleeper.h"

namespace quillmoor::test {
namespace {

// Drives the loader from a request to load through to a ready session, and separately the one-time
// consent prompt. The helper supplies services whose callbacks append to a caller's vector, so
// tests can assert the order of building dependencies, creating the session and starting it.
// Dependencies come from the fixture, so a scan the session starts lands in the scripted scans and
// proceeds only when the test feeds it. Manual sleepers stand in for waits, letting a test stop
// the loader midway and look at its state. Expectations about a finished load come after awaiting
// loaded().
class SessionLoaderTest : public SessionFixture {
protected:
    // The callbacks keep the raw pointer, so the vector must outlive the loader; the tests declare
    // it first for that reason.
    SessionLoader::Services services(std::vector<std::string>* order) {
        SessionLoader::Services s;
        s.buildDeps = [this, order] {
            order->push_back("deps");
            return deps();
        };
        s.sessionCreated = [order](QuillmoorSession& created) {
            // Tests the event hook at the moment of the callback, so the recorded word shows
            // whether it was installed before the session was handed out.
            order->push_back(created.onEvent ? "created with hooks" : "created without hooks");
        };
        return s;
    }
};

TEST_F(SessionLoaderTest, LoadsOnceBuildsOffTheCallersTurnAndInstallsHooksBeforeStart) {
    std::vector<std::string> order;
    auto s = services(&order);
    // Telemetry is what leads to the event hook: with it the record reads "created with hooks",
    // while the test that sets none expects "created without hooks".
    s.telemetry = std::make_shared<Telemetry>(std::nullopt, "machine", DeviceInfo{}, *defaults);
    SessionLoader loader(std::move(s));
    loader.load(false);
    EXPECT_TRUE(order.empty()) << "nothing runs inside load()";
    loader.load(true);  // a second call does nothing, whatever its argument
    QCoro::waitFor(loader.loaded());
    ASSERT_NE(loader.session(), nullptr);
    EXPECT_FALSE(loader.failure());
    EXPECT_EQ(order, (std::vector<std::string>{"deps", "created with hooks"}));
    // Gives a wrongly queued scan time to start; without these rounds the empty list below could
    // pass too early.
    settle();
    EXPECT_TRUE(scans.scans.empty()) << "the first call's rescan=false counts";
    EXPECT_FALSE(loader.session()->scannedSinceLaunch());
}

TEST_F(SessionLoaderTest, FailureKeepsTheErrorTextAndNeverRetries) {
    std::vector<std::string> order;
    int builds = 0;
    SessionLoader::Services s;
    // The return type is spelled out because a lambda that only throws would deduce void, which
    // does not fit a callback returning Deps.
    s.buildDeps = [&builds]() -> QuillmoorSession::Deps {
        ++builds;
        throw std::runtime_error("The support folder could not be created.");
    };
    s.sessionCreated = [&order](QuillmoorSession&) { order.push_back("created"); };
    SessionLoader loader(std::move(s));
    loader.load(true);
    // Completes on failure as well, so waiting here does not depend on a session existing.
    QCoro::waitFor(loader.loaded());
    EXPECT_EQ(loader.session(), nullptr);
    EXPECT_EQ(loader.failureText(), QStringLiteral("The support folder could not be created."));
    loader.load(true);
    settle();
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(order.empty());
}

// A launch builds the dependencies while it builds its window: prepare() starts that at once, and
// load() takes what it gave, the failure included, without building again.
TEST_F(SessionLoaderTest, PrepareBuildsAtOnceAndLoadTakesThatBuild) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing build" : "build");
        // Atomic because the build may run on a worker thread while this thread polls the count.
        std::atomic<int> builds = 0;
        SessionLoader::Services s;
        s.buildDeps = [this, &builds, fails]() -> QuillmoorSession::Deps {
            ++builds;
            if (fails) throw std::runtime_error("The support folder could not be created.");
            return deps();
        };
        SessionLoader loader(std::move(s));
        loader.prepare();
        // A repeated call joins the build already begun, so the count stays at 1 through load()
        // and the later prepare().
        loader.prepare();
        ASSERT_TRUE(waitFor([&] { return builds == 1; })) << "built without a load()";
        loader.load(false);
        QCoro::waitFor(loader.loaded());
        EXPECT_EQ(builds, 1);
        // With fails = false there is a session and no failure text; with fails = true there is no
        // session and the text is set.
        EXPECT_EQ(loader.session() != nullptr, !fails);
        EXPECT_EQ(loader.failureText().isEmpty(), !fails);
        loader.prepare();  // after load(): nothing
        settle();
        EXPECT_EQ(builds, 1);
    }
}

// A launch holds the session back until the window's first frame (unless the last scan is ready
// for that frame): what the loader awaits before making it.
TEST_F(SessionLoaderTest, MakesTheSessionOnlyOnceWhatItAwaitsHasCome) {
    std::vector<std::string> order;
    auto s = services(&order);
    ManualSleeper firstFrame;
    // The zero duration carries no meaning; the wait ends when the test calls wake().
    s.beforeSession = [&firstFrame] { return firstFrame.sleep(std::chrono::milliseconds(0)); };
    SessionLoader loader(std::move(s));
    loader.load(false);
    // Once the sleeper is waiting, the dependencies are built and the loader is suspended just
    // before making the session, so the two checks below see exactly that point.
    ASSERT_TRUE(waitFor([&] { return firstFrame.waiting(); }));
    EXPECT_EQ(order, std::vector<std::string>{"deps"});
    EXPECT_EQ(loader.session(), nullptr);
    firstFrame.wake();
    QCoro::waitFor(loader.loaded());
    EXPECT_NE(loader.session(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"deps", "created without hooks"}));
}

TEST_F(SessionLoaderTest, RescanOnFirstLoadRunsTheFirstScan) {
    std::vector<std::string> order;
    SessionLoader loader(services(&order));
    loader.load(true);
    ASSERT_TRUE(waitFor([&] { return !scans.scans.empty(); }));
    // A scripted scan reports nothing by itself, so the test ends it before awaiting the loader.
    finish(scan(0));
    QCoro::waitFor(loader.loaded());
    EXPECT_TRUE(loader.session()->scannedSinceLaunch());
}

// The consent prompt is considered once per run, at the first main window, and comes 0.7 s later.
TEST_F(SessionLoaderTest, ConsentPromptComesOnceShortlyAfterTheFirstWindowWhenDueThen) {
    struct Case {
        const char* name;
        bool dueAtFirst;
        bool shown;
    };
    for (const Case c : {Case{"due", true, true}, Case{"not due, then due", false, false}}) {
        SCOPED_TRACE(c.name);
        ManualSleeper sleeper;
        bool due = c.dueAtFirst;
        int asked = 0;
        SessionLoader::Services s;
        // Captured by reference, so changing `due` later would be seen if the loader asked again;
        // `asked` proves it does not.
        s.trackingPromptDue = [&] {
            ++asked;
            return due;
        };
        s.sleep = [&sleeper](std::chrono::milliseconds d) { return sleeper.sleep(d); };
        SessionLoader loader(std::move(s));
        loader.considerTrackingPrompt();
        EXPECT_FALSE(loader.trackingPrompt()) << "not at once";
        // A sleep is requested only when the prompt is due: one in the first case, none in the
        // second, where wake() then has nothing to show.
        EXPECT_EQ(sleeper.asked.size(), c.dueAtFirst ? 1u : 0u);
        sleeper.wake();
        EXPECT_EQ(loader.trackingPrompt(), c.shown);
        if (c.shown) {
            EXPECT_EQ(sleeper.asked.front(), std::chrono::milliseconds(700));
        }

        // Dismissed, or due only now: a later window brings no prompt in this run.
        loader.setTrackingPrompt(false);
        // In the second case the prompt becomes due only here, yet the one question was spent at
        // the first window, so `asked` stays 1.
        due = true;
        loader.considerTrackingPrompt();
        sleeper.wake();
        EXPECT_FALSE(loader.trackingPrompt());
        EXPECT_EQ(asked, 1);
    }
}

// Leaves the sleep service at its default, so the real delay runs: the prompt is absent right
// after the call and appears while waiting.
TEST(SessionLoaderPromptTest, ThePromptWaitsOnTheContinuousClock) {
    SessionLoader::Services s;
    s.trackingPromptDue = [] { return true; };
    SessionLoader loader(std::move(s));
    loader.considerTrackingPrompt();
    EXPECT_FALSE(loader.trackingPrompt());
    EXPECT_TRUE(waitUntil([&] { return loader.trackingPrompt(); }));
}

}  // namespace
}  // namespace quillmoor::test
