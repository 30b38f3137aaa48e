// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/refresh_scheduler.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>

#include "core/apps/background_policies.h"
#include "session_fixture.h"

namespace quillmoor::test {
namespace {

constexpr double hour = 3600;

class RefreshSchedulerTest : public SessionFixture {
protected:
    const Date now = Date::fromUnix(1'750'000'000);  // 15:06:40 UTC
    bool onAC = true;
    std::optional<double> idle = 300.0;
    bool windowVisible = true;
    std::vector<std::chrono::seconds> sleeps;
    QTimer gate;

    RefreshSchedulerTest() { gate.setSingleShot(true); }

    RefreshScheduler::Sources sources() {
        RefreshScheduler::Sources s;
        s.now = [this] { return clock.get(); };
        s.onAC = [this] { return onAC; };
        s.idleSeconds = [this] { return idle; };
        s.mainWindowVisible = [this] { return windowVisible; };
        s.sleep = [this](std::chrono::seconds d) -> QCoro::Task<void> {
            sleeps.push_back(d);
            co_await qCoro(&gate).waitForTimeout();
        };
        s.zone = QTimeZone::utc();
        return s;
    }

    // A finished scan at `offset` seconds from now.
    void scannedAt(double offset) {
        clock.set(now.adding(offset));
        scanOnce({});
        clock.set(now);
    }

    // Runs one check; true when it started a refresh (which is then finished).
    bool refreshed(RefreshScheduler& scheduler) {
        expectScanStart();
        auto task = scheduler.check(QPointer<QuillmoorSession>(session.get()));
        settle();
        const bool started = scans.scans.size() > before();
        if (started) finish(lastScan());
        QCoro::waitFor(std::move(task));
        return started;
    }
};

TEST_F(RefreshSchedulerTest, DISABLED_DecidesOncePerDayOnACWhenIdleAndNotBusy) {
    struct Case {
        const char* name;
        std::optional<double> scanOffset;
        std::optional<double> attemptOffset;
        bool ac;
        std::optional<double> idleSeconds;
        std::optional<QuillmoorSession::Phase> phase;
        bool visible;
        bool expected;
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
        {"clock set back behind the last scan", 2 * hour, {}, true, 300.0, {}, true, false},
        {"busy cleaning", {}, {}, true, 300.0, P::cleaning(), true, false},
        {"clean result on screen", {}, {}, true, 300.0, P::done({}), true, false},
        {"clean result, no window", {}, {}, true, 300.0, P::done({}), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(now);
        defaults->remove(RefreshScheduler::lastAttemptKey);
        ready();
        if (c.scanOffset) scannedAt(*c.scanOffset);
        if (c.attemptOffset) defaults->set(RefreshScheduler::lastAttemptKey, now.adding(*c.attemptOffset));
        if (c.phase) SessionTestAccess::setPhase(*session, *c.phase);
        onAC = c.ac;
        idle = c.idleSeconds;
        windowVisible = c.visible;
        RefreshScheduler scheduler(sources(), defaults);
        EXPECT_EQ(refreshed(scheduler), c.expected);
        if (c.expected) {
            EXPECT_EQ(lastScan().priority, QualityOfService::utility);
            EXPECT_EQ(defaults->dateValue(RefreshScheduler::lastAttemptKey), now);
        }
        session.reset();
    }
}

TEST_F(RefreshSchedulerTest, DISABLED_AutomaticCleanFollowsOnlyARefreshAndOnlyWhenDue) {
    ready();
    defaults->set(AutoClean::enabledKey, true);
    RefreshScheduler scheduler(sources(), defaults);
    ASSERT_TRUE(refreshed(scheduler));
    settle();
    EXPECT_EQ(defaults->dateValue(AutoClean::lastKey), now) << "never run: due after the first refresh";

    // The next day: refreshed again, but the last clean is a day old, so none runs.
    clock.set(now.adding(24 * hour));
    ASSERT_TRUE(refreshed(scheduler));
    EXPECT_EQ(defaults->dateValue(AutoClean::lastKey), now);

    // Same day again: no refresh, and so no clean, even when it would be due.
    defaults->remove(AutoClean::lastKey);
    EXPECT_FALSE(refreshed(scheduler));
    EXPECT_FALSE(defaults->dateValue(AutoClean::lastKey));
}

TEST_F(RefreshSchedulerTest, DISABLED_FirstCheckComesOnePeriodAfterStartAndStartsOnce) {
    ready();
    RefreshScheduler scheduler(sources(), defaults);
    expectScanStart();
    scheduler.start(*session);
    scheduler.start(*session);
    settle();
    EXPECT_EQ(sleeps, (std::vector<std::chrono::seconds>{std::chrono::seconds(900)}));
    EXPECT_EQ(scans.scans.size(), before()) << "nothing runs at start";
    gate.start(0);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return sleeps.size() == 2; })) << "the next period starts after the check";
}

}  // namespace
}  // namespace quillmoor::test
