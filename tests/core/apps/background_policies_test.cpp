// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/background_policies.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace quillmoor {
namespace {

// Local wall-clock time in `zone` as a Date.
Date at(const QTimeZone& zone, int y, int mo, int d, int h, int mi = 0, int s = 0) {
    // The division is done in floating point, so the milliseconds survive as a fraction of a
    // second.
    return Date::fromUnix(static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone).toMSecsSinceEpoch()) /
                          1000.0);
}

// The boundary is 601,200 s, a week (604,800 s) less one hour: 601,199 s is too early and 601,200
// s is due. Being disabled wins over everything else, and an enabled clean that has never run is
// due at once.
TEST(AutoClean, DueRule) {
    const Date now = Date::fromReference(800'000'000);
    struct Case {
        bool enabled;
        // Seconds from the last run to now; empty means there was no earlier run, and a negative
        // value puts that run in the future.
        std::optional<double> sinceLast;
        bool due;
    } cases[] = {{false, std::nullopt, false},
                 {false, 1e9, false},
                 {true, std::nullopt, true},
                 {true, 601'199, false},
                 {true, 601'200, true},
                 {true, 0, false},
                 {true, -3600, false},  // the clock was set back past the last run
                 {true, 1e7, true}};
    for (const auto& c : cases) {
        std::optional<Date> last;
        // Negating turns an age into a past date, so -3600 gives a last run one hour after now.
        if (c.sinceLast) last = now.adding(-*c.sinceLast);
        // The -1 is only a label in the failure message for a case with no last run.
        EXPECT_EQ(AutoClean::isDue(c.enabled, last, now), c.due) << c.enabled << " " << c.sinceLast.value_or(-1);
    }
    // The whole set is compared, so adding a rule to the automatic clean fails here as well as
    // removing one.
    EXPECT_EQ(AutoClean::ruleIDs(), (std::set<std::string>{"oldInstallers", "oldScreenshots"}));
    EXPECT_STREQ(AutoClean::enabledKey, "quillmoor.autoClean.enabled");
    EXPECT_STREQ(AutoClean::lastKey, "quillmoor.autoClean.last");
}

TEST(AutoClean, DaylightSavingDoesNotMoveTheWeek) {
    // Across the spring change a week is 167 wall-clock hours but still 604,800 s.
    const QTimeZone berlin("Europe/Berlin");
    // Stops here if the system has no data for this zone, since the dates below would then mean
    // nothing.
    ASSERT_TRUE(berlin.isValid());
    const Date last = at(berlin, 2026, 3, 25, 10);
    // A wall-clock week less an hour (1 April, 09:00) is two hours short in absolute time.
    EXPECT_FALSE(AutoClean::isDue(true, last, at(berlin, 2026, 4, 1, 9)));
    // One second before the boundary: 601,199 s have passed.
    EXPECT_FALSE(AutoClean::isDue(true, last, at(berlin, 2026, 4, 1, 9, 59, 59)));
    // From 10:00 at UTC+1 to 10:00 at UTC+2 seven days later is 604,800 - 3,600 = 601,200 s,
    // exactly the boundary. The hour of tolerance is what keeps the clean at the same wall-clock
    // time.
    EXPECT_TRUE(AutoClean::isDue(true, last, at(berlin, 2026, 4, 1, 10)));
}

// A refresh needs mains power, no other work running, at least 120 s of idle time and no scan yet
// on the current calendar day. The battery and busy rows meet the other conditions, so only the
// one under test can refuse them.
TEST(RefreshPolicy, Table) {
    const QTimeZone zone("Europe/Berlin");
    ASSERT_TRUE(zone.isValid());
    const Date now = at(zone, 2026, 6, 10, 8);
    // Only 8.5 hours before now but on the previous day, which is enough: the rule compares dates,
    // not a 24-hour span.
    const Date yesterdayEvening = at(zone, 2026, 6, 9, 23, 30);
    const Date earlierToday = at(zone, 2026, 6, 10, 0, 5);
    struct Case {
        const char* what;
        std::optional<Date> last;
        bool onAC;
        std::optional<double> idle;
        bool busy;
        bool refresh;
    } cases[] = {
        {"idle just short", yesterdayEvening, true, 119.9, false, false},
        {"scanned yesterday evening", yesterdayEvening, true, 120, false, true},
        {"scanned earlier today", earlierToday, true, 500, false, false},
        {"never scanned", std::nullopt, true, 120, false, true},
        {"on battery", std::nullopt, false, 1e6, false, false},
        {"busy", std::nullopt, true, 1e6, true, false},
        {"idle time unknown counts as idle", yesterdayEvening, true, std::nullopt, false, true},
        {"clock set back before the last scan", now.adding(86'400 * 3), true, 500, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefreshPolicy::shouldRefresh(now, c.last, c.onAC, c.idle, c.busy, zone), c.refresh) << c.what;
    // The same instant may fall on another day elsewhere.
    const QTimeZone tokyo("Asia/Tokyo");
    // 16:00 and 18:00 in Berlin are 23:00 on 10 June and 01:00 on 11 June in Tokyo. The zone
    // passed in decides, so this counts as a new day, though in Berlin both times share one.
    EXPECT_TRUE(
        RefreshPolicy::shouldRefresh(at(zone, 2026, 6, 10, 18), at(zone, 2026, 6, 10, 16), true, 200, false, tokyo));
}

// A pair needs the same name, compared with case, a disappearance that is recent as seen from now,
// and a trashing time close to it in either direction.
TEST(TrashPairing, MatchWithinTheWindow) {
    const Date now = Date::fromReference(800'000'000);
    // Old.app vanished 61 s ago, which is too long even though its trash entry has the very same
    // time.
    const std::map<std::string, Date> vanished{{"Notes.app", now.adding(-10)}, {"Old.app", now.adding(-61)},
                                               {"Edge.app", now.adding(-30)},  {"Late.app", now.adding(-30)},
                                               {"Case.app", now.adding(-5)},   {"Future.app", now.adding(20)},
                                               {"Alpha.app", now.adding(-1)}};
    // Edge.app was trashed 60 s before it was seen to vanish and still pairs; Late.app is 61.5 s
    // apart and does not. Case.app fails on its spelling alone.
    const std::vector<TrashPairing::Entry> trash{{"Notes.app", now.adding(-10)}, {"Old.app", now.adding(-61)},
                                                 {"Edge.app", now.adding(-90)},  {"Late.app", now.adding(31.5)},
                                                 {"case.app", now.adding(-5)},   {"Future.app", now},
                                                 {"Alpha.app", now.adding(-1)}};
    // The names come back in sorted order, not in the order of the trash.
    EXPECT_EQ(TrashPairing::match(vanished, trash, now),
              (std::vector<std::string>{"Alpha.app", "Edge.app", "Future.app", "Notes.app"}));
}

TEST(TrashPairing, ARenamedTrashItemPairsUnderItsOriginalName) {
    const Date now = Date::fromUnix(1'800'000'000);
    // The file in the trash got a new name to avoid a clash, so the pairing has to use the first
    // field, the original name. The last field is in Unix seconds.
    const std::vector<platform::TrashedItem> items{{"Notes.app", "/t/files/Notes.2.app", 1'799'999'990}};
    const auto entries = TrashPairing::entries(items);
    EXPECT_EQ(entries, (std::vector<TrashPairing::Entry>{{"Notes.app", Date::fromUnix(1'799'999'990)}}));
    // Vanished 8 s ago and trashed 10 s ago, so the two are 2 s apart.
    EXPECT_EQ(TrashPairing::match({{"Notes.app", now.adding(-8)}}, entries, now),
              (std::vector<std::string>{"Notes.app"}));
}

// There is no trashing time to compare here: an id pairs when it vanished recently and is in the
// given list. Gone is recent but not listed, and Old is listed but vanished 70 s ago.
TEST(TrashPairing, FlatpakIdsPairWithTheirDataFolder) {
    const Date now = Date::fromReference(800'000'000);
    const std::map<std::string, Date> vanished{{"org.example.Paint", now.adding(-5)},
                                               {"org.example.Gone", now.adding(-5)},
                                               {"org.example.Old", now.adding(-70)}};
    EXPECT_EQ(TrashPairing::matchFlatpak(vanished, {"org.example.Paint", "org.example.Old"}, now),
              (std::vector<std::string>{"org.example.Paint"}));
}

// The app's own name wins when it is usable. An absent or empty one, or the generic "Electron",
// gives way to the file name without its ".app" ending.
TEST(TrashPairing, AppName) {
    EXPECT_EQ(TrashPairing::appName(std::string(), "Notes.app"), "Notes");
    EXPECT_EQ(TrashPairing::appName(std::nullopt, "Notes.app"), "Notes");
    EXPECT_EQ(TrashPairing::appName("Electron", "Slack.app"), "Slack");
    EXPECT_EQ(TrashPairing::appName(std::nullopt, "Notes"), "Notes");
    EXPECT_EQ(TrashPairing::appName("Notes Pro", "Notes.app"), "Notes Pro");
    // The ending is matched with case, so ".APP" stays part of the name.
    EXPECT_EQ(TrashPairing::appName(std::nullopt, "Notes.APP"), "Notes.APP");
}

}  // namespace
}  // namespace quillmoor
