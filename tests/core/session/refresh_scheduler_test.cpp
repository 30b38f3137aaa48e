// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/refresh_scheduler.h"

#include "core/apps/background_policies.h"
#include "session_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/manual_sleeper.h"

namespace quillmoor::test {
namespace {

constexpr double hour = 3600;

class RefreshSchedulerTest : public SessionFixture {
protected:
    const Date now = Date::fromUnix(1'750'000'000);  // 15:06:40 UTC
    bool onAC = true;
    std::optional<double> idle = 300.0;
    bool windowVisible = true;
    ManualSleeper sleeper;
    std::chrono::nanoseconds continuous{std::chrono::hours(5)};  // the continuous clock's reading

    // A tick left waiting by a scheduler that is gone ends here, as it would at its next wake.
    ~RefreshSchedulerTest() override {
        sleeper.wake();
        settle();
    }

    RefreshScheduler::Sources sources() {
        RefreshScheduler::Sources s;
        s.now = [this] { return clock.get(); };
        s.onAC = [this] { return onAC; };
        s.idleSeconds = [this] { return idle; };
        s.mainWindowVisible = [this] { return windowVisible; };
        s.sleep = [this](std::chrono::seconds d) {
            continuous += d;  // the wait ends on time
            return sleeper.sleep(d);
        };
        s.clock = [this] { return continuous; };
        s.zone = QTimeZone::utc();
        return s;
    }

    // A finished scan at `offset` seconds from now.
    void scannedAt(double offset) {
        clock.set(now.adding(offset));
        expectScanStart();
        scanOnce({});
        clock.set(now);
    }

    // Finishes the refresh rescan that `work` starts (with `hits`) and waits for `work` to end;
    // true when a refresh started.
    bool refreshedBy(QCoro::Task<void> work, std::vector<Hit> hits = {}) {
        // The decision comes before the first suspension: a refresh has put the session to scanning.
        const bool started = session->phase().is(QuillmoorSession::Phase::Kind::scanning);
        if (started) {
            EXPECT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
            if (scans.scans.size() > before()) {
                if (!hits.empty()) batch(lastScan(), std::move(hits));
                finish(lastScan());
            }
        }
        QCoro::waitFor(std::move(work));
        return started;
    }
    bool refreshed(RefreshScheduler& scheduler, std::vector<Hit> hits = {}) {
        expectScanStart();
        EXPECT_FALSE(session->phase().is(QuillmoorSession::Phase::Kind::scanning)) << "a scan was already running";
        return refreshedBy(scheduler.check(QPointer<QuillmoorSession>(session.get())), std::move(hits));
    }
};

TEST_F(RefreshSchedulerTest, DecidesOncePerDayOnACWhenIdleAndNotBusy) {
    struct Case {
        const char* name;
        std::optional<double> scanOffset;
        std::optional<double> attemptOffset;
        bool ac;
        std::optional<double> idleSeconds;
        std::optional<QuillmoorSession::Phase> phase;
        bool visible;
        bool expected;
        bool attemptOfAnotherType = false;
    };
    using P = QuillmoorSession::Phase;
    const std::vector<Case> cases = {
        {"never scanned", {}, {}, true, 300.0, {}, true, true},
        {"on battery", {}, {}, false, 1e6, {}, true, false},
        {"idle just short", {}, {}, true, 119.9, {}, true, false},
        {"idle exactly 120", {}, {}, true, 120.0, {}, true, true},
        {"idle unknown", {}, {}, true, std::nullopt, {}, true, true},
        {"scanned earlier today", -3 * hour, {}, true, 300.0, {}, true, false},
        {"scanned yesterday", -24 * hour, {}, true, 300.0, {}, true, true},
        {"attempted today, scanned yesterday", -24 * hour, -1 * hour, true, 300.0, {}, true, false},
        {"attempt stored as another type", -24 * hour, {}, true, 300.0, {}, true, true, true},
        {"clock set back behind the last scan", 2 * hour, {}, true, 300.0, {}, true, false},
        {"clock set back behind the last attempt", {}, 2 * hour, true, 300.0, {}, true, false},
        {"busy cleaning", {}, {}, true, 300.0, P::cleaning(), true, false},
        {"clean result on screen", {}, {}, true, 300.0, P::done({}), true, false},
        {"clean result, no window", {}, {}, true, 300.0, P::done({}), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(now);
        defaults->remove(RefreshScheduler::lastAttemptKey);
        std::filesystem::remove(dir / "support/scan-cache.json");  // the last case's scan
        ready();
        if (c.scanOffset) scannedAt(*c.scanOffset);
        if (c.attemptOffset) defaults->set(RefreshScheduler::lastAttemptKey, now.adding(*c.attemptOffset));
        if (c.attemptOfAnotherType) defaults->set(RefreshScheduler::lastAttemptKey, "today");
        if (c.phase) SessionTestAccess::setPhase(*session, *c.phase);
        onAC = c.ac;
        idle = c.idleSeconds;
        windowVisible = c.visible;
        RefreshScheduler scheduler(sources(), defaults);
        EXPECT_EQ(refreshed(scheduler), c.expected);
        if (c.expected) {
            EXPECT_EQ(lastScan().priority, QualityOfService::utility);
            EXPECT_EQ(defaults->dateValue(RefreshScheduler::lastAttemptKey), now);
            EXPECT_TRUE(session->phase().is(QuillmoorSession::Phase::Kind::ready));
        }
        session.reset();
        drain();
    }
}

TEST_F(RefreshSchedulerTest, AutomaticCleanFollowsOnlyARefreshAndOnlyWhenDue) {
    const LogCapture log("quillmoor.refresh");
    ready();
    defaults->set(AutoClean::enabledKey, true);
    RefreshScheduler scheduler(sources(), defaults);
    const Hit installer = hit("oldInstallers", "Installers/tool.dmg", 4096);
    const Hit cache = hit("caches", ".cache/app/blob", 512);
    ASSERT_TRUE(refreshed(scheduler, {installer, cache}));
    EXPECT_EQ(defaults->dateValue(AutoClean::lastKey), now) << "never run: due after the first refresh";
    EXPECT_FALSE(exists(installer.path)) << "the old installer went to the Trash";
    EXPECT_TRUE(exists(cache.path)) << "only the automatic clean's rules are touched";
    EXPECT_EQ(log.messages(),
              (std::vector<QString>{"daily refresh: idle 300 s on AC", "auto-clean: 1 items, 4096 bytes"}));
    // The session rescans after every clean, as after one the user started.
    expectScanStart();
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return session->phase().is(QuillmoorSession::Phase::Kind::ready); }));

    // The next day: refreshed again, but the last clean is a day old, so none runs.
    clock.set(now.adding(24 * hour));
    ASSERT_TRUE(refreshed(scheduler, {hit("oldInstallers", "Installers/other.dmg", 10)}));
    EXPECT_EQ(defaults->dateValue(AutoClean::lastKey), now);
    EXPECT_TRUE(exists(home + "/Installers/other.dmg"));

    // Same day again: no refresh, and so no clean, even when it would be due.
    defaults->remove(AutoClean::lastKey);
    EXPECT_FALSE(refreshed(scheduler));
    EXPECT_FALSE(defaults->dateValue(AutoClean::lastKey));
    EXPECT_EQ(log.count("auto-clean"), 1u);

    // A week less an hour later it is due again; switched off it never runs.
    defaults->set(AutoClean::lastKey, now);
    defaults->set(AutoClean::enabledKey, false);
    clock.set(now.adding(AutoClean::dueAfter));
    ASSERT_TRUE(refreshed(scheduler));
    EXPECT_EQ(defaults->dateValue(AutoClean::lastKey), now);
    EXPECT_TRUE(exists(home + "/Installers/other.dmg"));
}

TEST_F(RefreshSchedulerTest, ARefreshCountsForItsDayHoweverItsScanEnds) {
    ready();
    RefreshScheduler scheduler(sources(), defaults);
    expectScanStart();
    auto task = scheduler.check(QPointer<QuillmoorSession>(session.get()));
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    EXPECT_EQ(defaults->dateValue(RefreshScheduler::lastAttemptKey), now) << "written before the scan ends";
    // The walk stops without a summary (a cancelled scan).
    lastScan().feed.finish();
    QCoro::waitFor(std::move(task));
    EXPECT_FALSE(session->lastScanned());
    clock.set(now.adding(hour));
    EXPECT_FALSE(refreshed(scheduler)) << "no second attempt on the same day";
}

TEST_F(RefreshSchedulerTest, FirstCheckComesOnePeriodAfterStartAndStartsOnce) {
    ready();
    RefreshScheduler scheduler(sources(), defaults);
    expectScanStart();
    scheduler.start(*session);
    scheduler.start(*session);
    settle();
    EXPECT_EQ(sleeper.asked, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(900)}));
    EXPECT_EQ(scans.scans.size(), before()) << "nothing runs at start";

    sleeper.wake();
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    EXPECT_FALSE(sleeper.waiting()) << "the next tick is not waited for while the check runs";
    continuous += std::chrono::seconds(120);  // the rescan takes two minutes
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return sleeper.waiting(); }));
    ASSERT_EQ(sleeper.asked.size(), 2u);
    EXPECT_EQ(sleeper.asked[1], std::chrono::seconds(780)) << "due a period after the last tick was due";

    // A tick without a refresh goes straight back to sleep, for a whole period.
    sleeper.wake();
    EXPECT_TRUE(sleeper.waiting());
    ASSERT_EQ(sleeper.asked.size(), 3u);
    EXPECT_EQ(sleeper.asked[2], std::chrono::seconds(900));
    EXPECT_EQ(scans.scans.size(), before() + 1);

    // A tick found late (the machine slept past it) runs at once, and the count goes on from there.
    continuous += std::chrono::hours(2);
    sleeper.wake();
    ASSERT_EQ(sleeper.asked.size(), 4u);
    EXPECT_EQ(sleeper.asked[3], std::chrono::seconds(0));
    sleeper.wake();
    ASSERT_EQ(sleeper.asked.size(), 5u);
    EXPECT_EQ(sleeper.asked[4], std::chrono::seconds(900));
}

}  // namespace
}  // namespace quillmoor::test
