// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <cstdlib>
#include <ctime>

#include "core/alerts/alert_policy.h"
#include "core/alerts/alert_scheduler.h"

namespace quillmoor {
namespace {

// Local time in a fixed zone for the calendar tests, restored afterwards.
class ZoneScope {
public:
    // The zone applies to the whole process, so local() and LocalCalendar both follow it until the
    // scope ends.
    explicit ZoneScope(const char* zone) {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may not outlive a change to the environment.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // An unset TZ is not the same as an empty one, so a variable that was missing at the start is
    // removed again instead of being set to "". Without the second tzset the C library could keep
    // the test's zone.
    ~ZoneScope() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> old_;
};

// A local wall-clock time in the current zone.
Date local(int year, int month, int day, int hour, int minute = 0) {
    std::tm tm{};
    // The struct counts years from 1900 and months from 0, so December 2026 is stored as 126 and
    // 11.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative value lets mktime work out whether summer time applies on that date; 0 would put
    // summer times an hour off.
    tm.tm_isdst = -1;
    // mktime reads the fields in the zone in force at this moment, so a ZoneScope must already be
    // alive when a test calls this helper.
    return Date::fromUnix(static_cast<double>(std::mktime(&tm)));
}

TEST(AlertPolicy, LowDiskFiresOnceAndReArmsTwoPointsAbove) {
    const AlertSettings settings;  // threshold 10
    LowDiskState state;
    struct Step {
        double freePercent;
        bool fires;
        bool armedAfter;
    };
    // The steps share one state, so their order matters. With a threshold of 10, exactly 10.0
    // stays silent, 9.99 fires and disarms, 9.0 finds it disarmed, 11.99 falls short of 10 + 2,
    // 12.0 re-arms without firing, and 9.5 can fire again.
    const Step steps[] = {{10.0, false, true},   {9.99, true, false}, {9.0, false, false},
                          {11.99, false, false}, {12.0, false, true}, {9.5, true, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.freePercent);
        EXPECT_EQ(AlertPolicy::lowDisk(step.freePercent, settings, state), step.fires);
        EXPECT_EQ(state.armed, step.armedAfter);
    }
    // A fresh, armed state, so the refusal can come only from the threshold of 0 and not from an
    // earlier alert.
    LowDiskState armed;
    EXPECT_FALSE(AlertPolicy::lowDisk(0.0, AlertSettings{0, true, false}, armed));  // 0 % is never undercut
}

TEST(AlertPolicy, WeeklyIsDueOnMondaysFromNineOnceAWeek) {
    const ZoneScope zone("Europe/Berlin");
    const LocalCalendar calendar;
    AlertSettings on;
    on.weekly = true;
    const std::int64_t enough = AlertPolicy::weeklyMinimum;
    // 2026-12-14 is a Monday; 2026-12-28 the last Monday of the year.
    EXPECT_TRUE(AlertPolicy::weeklyDue(local(2026, 12, 14, 9), std::nullopt, calendar, on, enough));
    // Each refusal differs from a due case in one condition: a minute before nine, one byte under
    // the minimum, weekly left off, then a neighbouring day at noon, when the hour alone would
    // pass.
    EXPECT_FALSE(AlertPolicy::weeklyDue(local(2026, 12, 14, 8, 59), std::nullopt, calendar, on, enough));
    EXPECT_FALSE(AlertPolicy::weeklyDue(local(2026, 12, 14, 10), std::nullopt, calendar, on, enough - 1));
    EXPECT_FALSE(AlertPolicy::weeklyDue(local(2026, 12, 14, 10), std::nullopt, calendar, AlertSettings{}, enough));
    EXPECT_FALSE(AlertPolicy::weeklyDue(local(2026, 12, 13, 12), std::nullopt, calendar, on, enough));  // Sunday
    EXPECT_FALSE(AlertPolicy::weeklyDue(local(2026, 12, 15, 12), std::nullopt, calendar, on, enough));  // Tuesday

    // Sent at 9:30, the summary is due again the next Monday at 9:00, although seven full days
    // have not passed: the calendar week counts, not the time elapsed.
    const Date sent = local(2026, 12, 14, 9, 30);
    EXPECT_FALSE(AlertPolicy::weeklyDue(local(2026, 12, 14, 22), sent, calendar, on, enough));
    EXPECT_TRUE(AlertPolicy::weeklyDue(local(2026, 12, 21, 9), sent, calendar, on, enough));
    // Across the year's end (ISO week 53 of 2026 and week 1 of 2027 are distinct weeks).
    const Date lastOfYear = local(2026, 12, 28, 9);
    EXPECT_TRUE(AlertPolicy::weeklyDue(local(2027, 1, 4, 9), lastOfYear, calendar, on, enough));
    // The week of Monday 28 December runs through Sunday 3 January, so 23:00 that day still
    // belongs to it and midnight starts the next.
    EXPECT_TRUE(calendar.sameWeek(lastOfYear, local(2027, 1, 3, 23)));
    EXPECT_FALSE(calendar.sameWeek(lastOfYear, local(2027, 1, 4, 0)));
}

TEST(AlertPolicy, LeftoversOfferAndTheLowDiskText) {
    const AlertSettings settings;
    const Date now = Date::fromUnix(1'800'000'000);
    EXPECT_TRUE(AlertPolicy::shouldNotifyLeftovers("org.x.App", 50'000'000, {}, now, settings));
    EXPECT_FALSE(AlertPolicy::shouldNotifyLeftovers("org.x.App", 49'999'999, {}, now, settings));
    // The recorded identifier matches whatever its letter case. An offer 119 seconds old blocks a
    // new one; at 120 seconds the way is free.
    EXPECT_FALSE(
        AlertPolicy::shouldNotifyLeftovers("org.x.App", 1e9, {{"ORG.X.app", now.adding(-119)}}, now, settings));
    EXPECT_TRUE(AlertPolicy::shouldNotifyLeftovers("org.x.App", 1e9, {{"ORG.X.app", now.adding(-120)}}, now, settings));
    // A record 60 seconds ahead of now, as after the clock is set back, still blocks the offer.
    EXPECT_FALSE(AlertPolicy::shouldNotifyLeftovers("org.x.App", 1e9, {{"org.x.app", now.adding(60)}}, now, settings));
    EXPECT_FALSE(AlertPolicy::shouldNotifyLeftovers("org.x.App", 1e9, {}, now, AlertSettings{10, false, false}));

    const auto format = [](std::int64_t bytes) { return std::to_string(bytes / 1'000'000'000) + " GB"; };
    // With zero or a negative amount to reclaim, the second sentence is left out.
    EXPECT_EQ(AlertPolicy::lowDiskBody(3'000'000'000, 0, format), "Only 3 GB left.");
    EXPECT_EQ(AlertPolicy::lowDiskBody(3'000'000'000, -5, format), "Only 3 GB left.");
    EXPECT_EQ(AlertPolicy::lowDiskBody(3'000'000'000, 7'000'000'000, format),
              "Only 3 GB left. Quillmoor found 7 GB you can safely get back.");
}

TEST(AlertSettings, StoredFormsReadWithDefaults) {
    EXPECT_EQ(AlertSettings::fromJson(json::parse(R"({"weekly":true})")), (AlertSettings{10, true, true}));
    // A null counts as a missing key and takes the default, whereas a string such as "5" below is
    // an error.
    EXPECT_EQ(AlertSettings::fromJson(json::parse(R"({"thresholdPercent":null,"weekly":false})")), AlertSettings{});
    EXPECT_EQ(AlertSettings::fromJson(json::parse(R"({"thresholdPercent":15.0})")).thresholdPercent, 15);
    EXPECT_THROW(AlertSettings::fromJson(json::parse(R"({"thresholdPercent":"5"})")), DecodingError);
    // All three values differ from the defaults, so a field lost on the way out or back would
    // show.
    EXPECT_EQ(AlertSettings::fromJson(AlertSettings{5, false, true}.toJson()), (AlertSettings{5, false, true}));
    EXPECT_TRUE(LowDiskState::fromJson(json::parse("{}")).armed);
    EXPECT_THROW(LowDiskState::fromJson(json::parse(R"({"armed":1})")), DecodingError);
}

class AlertSchedulerTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    std::optional<bool> answer = true;
    // The lambda reads the member when it runs, so a test can change the answer between two
    // evaluations of one scheduler.
    AlertScheduler::Authorized authorized = [this]() -> QCoro::Task<std::optional<bool>> { co_return answer; };

    std::vector<AlertScheduler::Due> evaluate(AlertScheduler& scheduler, DiskInfo disk, std::int64_t reclaimable,
                                              Date now) {
        return QCoro::waitFor(scheduler.evaluate(disk, reclaimable, now, LocalCalendar{}));
    }
};

TEST_F(AlertSchedulerTest, EvaluatesPersistsAndRespectsAuthorisation) {
    const ZoneScope zone("UTC");
    using Due = AlertScheduler::Due;
    const Date monday = local(2026, 12, 14, 10);
    const std::int64_t lots = 10'000'000'000;
    {
        AlertScheduler scheduler(*defaults, authorized);
        scheduler.setWeekly(true);
        answer = false;
        // A refusal uses nothing up: the low-disk alert stays armed and no weekly date is stored,
        // so both can still fire below.
        EXPECT_TRUE(evaluate(scheduler, {100, 5}, lots, monday).empty());
        EXPECT_TRUE(scheduler.lowDisk().armed);
        EXPECT_FALSE(scheduler.weeklyLastSent());

        answer = std::nullopt;  // no answer still evaluates
        // 5 of 100 is under the threshold of 10, and Monday at ten with enough to reclaim makes
        // the summary due; low disk comes first in the list.
        EXPECT_EQ(evaluate(scheduler, {100, 5}, lots, monday), (std::vector<Due>{Due::lowDisk, Due::weekly}));
        EXPECT_TRUE(evaluate(scheduler, {100, 5}, lots, monday.adding(60)).empty());
        EXPECT_TRUE(evaluate(scheduler, {0, 0}, lots, monday.adding(120)).empty());  // no capacity: no decision
    }
    // The first scheduler is already destroyed, so everything read here comes from the stored
    // defaults.
    AlertScheduler reloaded(*defaults, authorized);  // the state survives a relaunch
    EXPECT_FALSE(reloaded.lowDisk().armed);
    EXPECT_EQ(reloaded.weeklyLastSent(), monday);
    EXPECT_TRUE(reloaded.settings().weekly);
    // 12 % free re-arms the alert without firing it. The next line reads that from a new
    // scheduler, which shows the state is saved even when nothing is due.
    EXPECT_TRUE(evaluate(reloaded, {100, 12}, 0, monday).empty());
    EXPECT_TRUE(AlertScheduler(*defaults, authorized).lowDisk().armed);
}

TEST_F(AlertSchedulerTest, SettingsAreAlwaysWrittenAndUnreadableOnesReadAsDefaults) {
    defaults->set(AlertScheduler::settingsKey, platform::DefaultsValue::data(R"({"thresholdPercent":"x"})"));
    defaults->set(AlertScheduler::weeklyLastSentKey, "not a date");
    AlertScheduler scheduler(*defaults, authorized);
    EXPECT_EQ(scheduler.settings(), AlertSettings{});
    EXPECT_FALSE(scheduler.weeklyLastSent());

    int notified = 0;
    QObject::connect(&scheduler, &AlertScheduler::settingsChanged, [&] { ++notified; });
    // Equal settings notify nobody, yet they are written all the same and replace the unreadable
    // stored text.
    scheduler.setSettings(AlertSettings{});
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(json::parse(*defaults->dataValue(AlertScheduler::settingsKey)), AlertSettings{}.toJson());
    scheduler.setThresholdPercent(10);
    EXPECT_EQ(notified, 1);

    // Claiming also records the offer, so an immediate second claim for the same app is refused.
    EXPECT_TRUE(scheduler.claimLeftoversOffer("org.x.App"));
    EXPECT_FALSE(scheduler.claimLeftoversOffer("org.x.App"));
}

}  // namespace
}  // namespace quillmoor
