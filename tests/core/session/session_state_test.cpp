// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "session_fixture.h"
#include "test_support/log_capture.h"

namespace quillmoor::test {
namespace {

using Phase = QuillmoorSession::Phase;

// Checks the state a session keeps between and during scans: the bytes freed today, the apps
// recently trashed, the selection with its byte counts, and what observers see while that state
// changes. The fixture tests share one pattern: set the clock or the stored defaults, build the
// session, act on it, then compare its accessors and signal counts. Stored values and the clock
// therefore have to be in place before the session that reads them is made. The last test needs no
// fixture: it runs this same binary again as a child process and judges it by its exit status.
TEST(SessionValues, PickBatchNounAndBusyTables) {
    struct Noun {
        std::vector<std::optional<bool>> flags;
        const char* noun;
    };
    // The noun is specific only when the flags agree: false throughout gives "file", true
    // throughout gives "folder". A mix, an unknown flag or an empty list falls back to "item".
    for (const auto& c : std::vector<Noun>{{{false, false}, "file"},
                                           {{true, true, true}, "folder"},
                                           {{false, true}, "item"},
                                           {{false, std::nullopt}, "item"},
                                           {{}, "item"}})
        EXPECT_EQ(QuillmoorSession::PickBatch::nounFor(c.flags), c.noun);

    struct Busy {
        Phase phase;
        int actions;
        bool busy;
    };
    // Ready and done are idle only while no action runs: the last row has the ready phase with one
    // action and counts as busy.
    for (const auto& c : std::vector<Busy>{{Phase::ready(), 0, false},
                                           {Phase::done(CleanReport()), 0, false},
                                           {Phase::scanning(), 0, true},
                                           {Phase::confirming(), 0, true},
                                           {Phase::cleaning(), 0, true},
                                           {Phase::ready(), 1, true}})
        EXPECT_EQ(QuillmoorSession::isBusy(c.phase, c.actions), c.busy);

    // Equality looks inside the phase: two done phases whose reports carry different batch ids are
    // different phases.
    EXPECT_EQ(Phase::ready(), Phase::ready());
    CleanReport a(QUuid::createUuid());
    EXPECT_FALSE(Phase::done(a) == Phase::done(CleanReport(QUuid::createUuid())));
}

// Calendar days are the local ones: set TZ, and restore it after.
class LocalTime {
public:
    explicit LocalTime(const char* zone) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // after the setenv below.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalTime() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, so that the destructor unsets it instead of leaving an
    // empty value behind.
    std::optional<std::string> previous_;
};

class SessionState : public SessionFixture {};

TEST_F(SessionState, FreedTodayFollowsTheLocalDayAndRestartsAtMidnight) {
    // 2025-06-15 23:30 in each zone's local time: 30 minutes before its midnight.
    struct Case {
        const char* zone;
        double lateEvening;  // Unix time of 23:30 local on 2025-06-15
    };
    // One local wall time gives three Unix times: Auckland is 12 hours ahead of UTC, so its value
    // is 43,200 smaller, and Los Angeles is 7 hours behind in June, so its value is 25,200 larger.
    for (const auto& c : std::vector<Case>{
             {"UTC", 1'750'030'200}, {"Pacific/Auckland", 1'749'987'000}, {"America/Los_Angeles", 1'750'055'400}}) {
        SCOPED_TRACE(c.zone);
        LocalTime zone(c.zone);
        const Date evening = Date::fromUnix(c.lateEvening);
        EXPECT_EQ(QuillmoorSession::msUntilLocalMidnight(evening), 30 * 60 * 1000);

        // Dated 22:30 local, an hour before the clock, so both lie on 15 June in the zone under
        // test.
        defaults->set(
            QuillmoorSession::freedTodayKey,
            platform::DefaultsValue::Dictionary{{"date", evening.adding(-3600)}, {"bytes", std::int64_t{500}}});
        clock.set(evening);
        make();
        EXPECT_EQ(session->freedToday(), 500);  // written earlier today

        // 23:30 plus 31 minutes is 00:01 on 16 June, so the 500 bytes belong to yesterday and the
        // refresh must announce the drop to 0.
        clock.set(evening.adding(31 * 60));  // just after midnight
        SignalCount spy(session.get(), &QuillmoorSession::freedTodayChanged);
        session->refreshFreedToday();
        EXPECT_EQ(session->freedToday(), 0);
        EXPECT_EQ(spy.count(), 1);

        // The clock now reads 23:30 on 14 June. An entry dated later than today counts no more
        // than an older one: the day has to match.
        clock.set(evening.adding(-86'400));  // the stored write lies on the next day
        make();
        EXPECT_EQ(session->freedToday(), 0);
        // Ends the session while TZ still names this zone; `zone` puts the old value back only
        // when the iteration ends.
        session.reset();
    }
}

TEST_F(SessionState, TrashedAppsAreReadPrunedAndRecorded) {
    defaults->set(QuillmoorSession::trashedAppsKey, platform::DefaultsValue::data("{not json"));
    make();
    EXPECT_TRUE(session->trashedApps().empty());
    EXPECT_EQ(defaults->dataValue(QuillmoorSession::trashedAppsKey), "{not json");  // left until the next record

    const Date now = clock.get();
    // 7,776,000 seconds are 90 days: an entry of exactly that age is already dropped, while one a
    // minute old stays.
    std::map<std::string, TrashedApp> stored{{"old.maker.app", TrashedApp{"Old", now.adding(-7'776'000)}},
                                             {"young.maker.app", TrashedApp{"Young", now.adding(-60)}}};
    defaults->set(QuillmoorSession::trashedAppsKey, platform::DefaultsValue::data(json::dump(toJson(stored))));
    make();
    ASSERT_EQ(session->trashedApps().size(), 1u);
    EXPECT_TRUE(session->trashedApps().contains("young.maker.app"));

    SignalCount spy(session.get(), &QuillmoorSession::trashedAppsChanged);
    // The identifier is matched in lower case, so this replaces the "young.maker.app" entry
    // instead of adding a second one, and the name becomes "Young 2".
    session->recordTrashed("Young.Maker.App", "Young 2");
    ASSERT_EQ(session->trashedApps().size(), 1u);
    EXPECT_EQ(session->trashedApps().at("young.maker.app").name, "Young 2");
    EXPECT_EQ(spy.count(), 1);
    // Recording also writes the map back, so the stored copy must parse to just what the session
    // holds in memory.
    const auto saved = trashedAppsFromJson(json::parse(*defaults->dataValue(QuillmoorSession::trashedAppsKey)));
    EXPECT_EQ(saved, session->trashedApps());
}

TEST_F(SessionState, SelectionWritesRecountAndNotifyOnlyOnChange) {
    ready();
    expectScanStart();
    scanOnce({hit("caches", ".cache/a", 100), hit("caches", ".cache/b", 50), hit("downloads", "Downloads/c", 7)});
    EXPECT_EQ(session->headlineBytes(), 150);  // safe items are preselected
    EXPECT_EQ(session->reviewableBytes(), 7);

    SignalCount selection(session.get(), &QuillmoorSession::selectionChanged);
    SignalCount headline(session.get(), &QuillmoorSession::headlineBytesChanged);
    // Setting an equal selection is no change and must stay silent.
    session->setSelection(session->selection());
    EXPECT_EQ(selection.count(), 0);
    // Unticking a moves its 100 bytes from one figure to the other: 150 - 100 = 50 selected, 7 +
    // 100 = 107 left to review.
    session->changeSelection([&](Selection& s) { s.toggle(home + "/.cache/a", session->findings()); });
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(headline.count(), 1);
    EXPECT_EQ(session->headlineBytes(), 50);
    EXPECT_EQ(session->reviewableBytes(), 107);
}

// A tick that names its path moves the tally by that path and tells lists which ticks flipped;
// anything else (a bulk change, a new selection, a change touching more than it named) is
// counted whole and leaves lists to re-read every tick.
TEST_F(SessionState, NamedTicksFollowTheirPathsAndEverythingElseIsCountedWhole) {
    // Captures from the start, so the count at the end covers every change made in this test.
    const LogCapture log("quillmoor.session");
    ready();
    expectScanStart();
    scanOnce({hit("caches", ".cache/a", 100), hit("caches", ".cache/b", 50), hit("downloads", "Downloads/c", 7)});
    const std::string a = home + "/.cache/a", b = home + "/.cache/b", c = home + "/Downloads/c";
    // Names the path it flips, which is what lets the session adjust its tally by that path alone.
    const auto toggle = [&](const std::string& path) {
        session->changeSelection([&](Selection& s) { s.toggle(path, session->findings()); }, {path});
    };
    // Compares the tally the session keeps with one counted afresh from the findings, so a drift
    // in the step-by-step updates shows up. The headline must equal the selected bytes summed over
    // that tally.
    const auto agrees = [&] {
        EXPECT_EQ(*session->selectionTally(), session->selection().tally(session->findings()));
        std::int64_t selected = 0;
        for (const auto& t : *session->selectionTally()) selected += t.selectedBytes;
        EXPECT_EQ(session->headlineBytes(), selected);
    };
    SignalCount selection(session.get(), &QuillmoorSession::selectionChanged);
    // A list remembers such an edit number and later asks which ticks flipped after it.
    const std::uint64_t start = session->selectionEdits();
    toggle(a);
    toggle(c);
    // A path outside the findings still changes the selection and is the third signal, but it
    // moves no bytes and is not reported as flipped. The headline is 150 - 100 + 7 = 57.
    toggle(home + "/nowhere");
    agrees();
    EXPECT_EQ(session->headlineBytes(), 57);
    EXPECT_EQ(selection.count(), 3);
    EXPECT_EQ(session->ticksFlippedSince(start), (std::vector<std::string>{a, c}));
    EXPECT_EQ(session->ticksFlippedSince(start + 1), (std::vector<std::string>{c}));
    EXPECT_EQ(session->ticksFlippedSince(session->selectionEdits()), std::vector<std::string>{});
    // A number ahead of the session's own cannot be answered, so the result is nullopt, unlike the
    // empty list for "nothing flipped since".
    EXPECT_EQ(session->ticksFlippedSince(session->selectionEdits() + 1), std::nullopt);

    toggle(b);
    agrees();
    EXPECT_EQ(session->headlineBytes(), 7);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"a bulk change", [&] { session->changeSelection([](Selection& s) { s.selected.clear(); }); }},
        {"a new selection", [&] { session->setSelection(Selection::defaultsFor(session->findings())); }},
        {"more than it named",
         [&] {
             session->changeSelection(
                 [&](Selection& s) {
                     s.toggle(a, session->findings());
                     // b is flipped without being named, so adjusting the tally by a alone would
                     // leave b's 50 bytes wrong.
                     s.toggle(b, session->findings());
                 },
                 {a});
         }},
    };
    for (const auto& k : cases) {
        const std::uint64_t before = session->selectionEdits();
        k.change();
        agrees();
        // nullopt tells a list that the flips are not known one by one and that it must re-read
        // its ticks.
        EXPECT_EQ(session->ticksFlippedSince(before), std::nullopt) << k.name;
        // The named ticks that follow are known again, from there on.
        const std::uint64_t after = session->selectionEdits();
        toggle(c);
        agrees();
        EXPECT_EQ(session->ticksFlippedSince(after), (std::vector<std::string>{c})) << k.name;
    }
    // Only the third case warns: the other two name no path, so they break no promise.
    EXPECT_EQ(log.count("A tick changed more paths than it named"), 1u);
}

TEST_F(SessionState, ObserversSeeWholeUpdates) {
    ready();
    std::vector<std::int64_t> headlineSeen;
    std::vector<bool> phaseSeen;
    // The slot reads the session while the signal is being delivered, so it records what an
    // observer would find at that moment, not the state after the scan.
    QObject::connect(session.get(), &QuillmoorSession::findingsChanged, [&] {
        headlineSeen.push_back(session->headlineBytes());
        phaseSeen.push_back(session->phase().is(Phase::Kind::scanning));
    });
    std::vector<Phase> phases;
    QObject::connect(session.get(), &QuillmoorSession::phaseChanged,
                     [&](const Phase& previous) { phases.push_back(previous); });
    expectScanStart();
    scanOnce({hit("caches", ".cache/a", 100)});
    // When the findings were announced, the bytes selected in them were already counted.
    ASSERT_FALSE(headlineSeen.empty());
    EXPECT_EQ(headlineSeen.back(), 100);
    // At least two changes are expected, into the scan and out of it; the first must carry ready
    // as the phase that was left.
    ASSERT_GE(phases.size(), 2u);
    EXPECT_TRUE(phases.at(0).is(Phase::Kind::ready));  // the previous phase is carried
}

TEST_F(SessionState, LeftoversAreAbsentUntilAnInventoryExists) {
    ready();
    EXPECT_FALSE(session->leftovers().has_value());
    // An inventory without entries differs from none: leftovers are then present but empty.
    SessionTestAccess::setInventory(*session, {}, true);
    ASSERT_TRUE(session->leftovers().has_value());
    EXPECT_TRUE(session->leftovers()->empty());
}

}  // namespace
}  // namespace quillmoor::test

// Work parked in the kernel on any of the session's queues (a disk reading on a hung network home)
// holds up neither the end of the session nor the end of the process.
TEST(SessionQueues, ExitDoesNotWaitForAParkedItem) {
    // The check runs in a fresh process: a forked copy of this one would inherit queues whose
    // workers it does not have.
    if (std::getenv("QUILLMOOR_PARKED_CHILD")) {
        ::alarm(2 * quillmoor::test::patientWaitMs / 1000);  // a hang ends here, as a failure
        // Nothing is written to this pipe and its write end stays open, so a read from it gets
        // neither data nor end of file and blocks for good.
        int never[2];
        if (::pipe(never) != 0) std::_Exit(3);
        {
            // The inner scope destroys the queues while their items are still blocked, which
            // checks the end of the session apart from the end of the process.
            quillmoor::SessionQueues queues(std::chrono::milliseconds(50));
            for (quillmoor::DispatchQueue* queue : queues.all()) {
                queue->async([fd = never[0]] {
                    char byte = 0;
                    (void)::read(fd, &byte, 1);
                });
            }
            ::usleep(100'000);
        }
        ::usleep(100'000);
        // std::exit rather than _Exit, because the destructors of static objects and the exit
        // handlers are part of what must not wait.
        std::exit(0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char self[4096] = {};
        // readlink adds no terminating zero; the zeroed buffer and the byte held back supply it.
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) ::_exit(4);
        ::setenv("QUILLMOOR_PARKED_CHILD", "1", 1);
        // Must match this test's name, or the child would not reach the branch above. It is an
        // array because execv takes pointers to non-const char.
        char filter[] = "--gtest_filter=SessionQueues.ExitDoesNotWaitForAParkedItem";
        char* argv[] = {self, filter, nullptr};
        ::execv(self, argv);
        ::_exit(5);
    }
    int status = 0;
    // This wait has no limit of its own: the child's alarm bounds it. A hung child is killed by
    // that signal, so WIFEXITED is false, while 3, 4 and 5 mean that pipe, readlink or execv
    // failed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the process hung at exit";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
