// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/history_store.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Checks a history of disk use kept in a JSON file, the growth worked out from it, and the
// calendar behind its weeks and months. The storing tests give a store on a temporary folder a
// clock they control, append entries through awaited tasks, and compare what the store returns
// with what they appended or with what a second store reads from the same file. The growth tests
// leave the disk out and pass entry lists straight to a static function. Tests whose result
// depends on where a local day begins also pin TZ.
constexpr double day = 86'400;
// Decimal units: 1 GB is 1,000,000,000 bytes here, not 2^30.
constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t MB = 1'000'000;

// Sets TZ for the life of the object.
class ZoneScope {
public:
    // Copies the old value before setenv, because getenv returns a pointer into the environment
    // that setenv changes. TZ belongs to the whole process, so scopes that overlap must end in
    // reverse order to bring the first zone back.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A TZ that was unset is removed again, since the C library then falls back to the system's
    // zone; tzset makes it take up the change.
    ~ZoneScope() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// The free figure is the same in each entry, so entries differ by date and by used. Giving two
// entries of one day different used values shows which of them the store kept.
HistoryEntry entry(Date date, std::int64_t used = 0) {
    return HistoryEntry{date, {{CategoryID::documents, used}, {CategoryID::free, 999}}, {}, {}};
}

// A settable clock shared with the store.
struct Clock {
    // Shared, so a later set() reaches functions already handed to a store; atomic, because a
    // store may call its clock from another thread than the test's.
    std::shared_ptr<std::atomic<double>> unix = std::make_shared<std::atomic<double>>(0);
    // Captures the pointer and not this, so the function stays valid even after the Clock object
    // is gone.
    HistoryStore::Clock fn() const {
        return [u = unix] { return Date::fromUnix(u->load()); };
    }
    void set(double seconds) { unix->store(seconds); }
};

// The order of a directory_iterator is unspecified, so the names are sorted before they can be
// compared with a fixed list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The entries lie at 09:30, 10:30 and 11:30 UTC, one single day there, but at 22:30, 23:30 and
// 00:30 in Auckland. Grouping by UTC day would therefore leave one entry where two are expected.
TEST(HistoryStore, KeepsOneEntryPerLocalDayInTheStoresZone) {
    ZoneScope zone("Pacific/Auckland");  // UTC+13 in December
    test::TempDir dir;
    Clock clock;
    // 2026-12-14 10:30 UTC is 23:30 in Auckland; 11:30 UTC is 00:30 on the next local day.
    const double lateEvening = 1'797'244'200;
    clock.set(lateEvening + 2 * 3600);
    const std::string file = dir / "sub/history.json";
    HistoryStore store(file, clock.fn());
    const auto first = entry(Date::fromUnix(lateEvening - 3600), 1);
    const auto sameDay = entry(Date::fromUnix(lateEvening), 2);
    const auto nextDay = entry(Date::fromUnix(lateEvening + 3600), 3);
    EXPECT_EQ(QCoro::waitFor(store.append(first)), std::nullopt);
    QCoro::waitFor(store.append(sameDay));
    // The second entry of a day replaces the first, so the figure left is 2, not 1.
    EXPECT_EQ(QCoro::waitFor(store.entries()), std::vector<HistoryEntry>{sameDay});
    QCoro::waitFor(store.append(nextDay));
    EXPECT_EQ(QCoro::waitFor(store.entries()), (std::vector<HistoryEntry>{sameDay, nextDay}));
    // Only the last entry is compared: an earlier day's entry again goes to the end.
    const auto again = entry(Date::fromUnix(lateEvening - 60), 4);
    QCoro::waitFor(store.append(again));
    EXPECT_EQ(QCoro::waitFor(store.entries()), (std::vector<HistoryEntry>{sameDay, nextDay, again}));
    // The file holds what memory holds, and reads back.
    HistoryStore reread(file, clock.fn());
    EXPECT_EQ(QCoro::waitFor(reread.entries()), (std::vector<HistoryEntry>{sameDay, nextDay, again}));
}

// The age limit is inclusive: an entry exactly retention seconds old stays, and one a single
// second older goes. Age is measured against the store's clock, not against the newest entry.
TEST(HistoryStore, KeepsSixtyDaysByTheClock) {
    test::TempDir dir;
    Clock clock;
    const double now = 1'797'000'000;
    clock.set(now);
    HistoryStore store(dir / "history.json", clock.fn());
    const auto atEdge = entry(Date::fromUnix(now - HistoryStore::retention));
    const auto tooOld = entry(Date::fromUnix(now - HistoryStore::retention - 1));
    const auto today = entry(Date::fromUnix(now));
    QCoro::waitFor(store.append(tooOld));  // dropped as soon as it is appended
    EXPECT_TRUE(QCoro::waitFor(store.entries()).empty());
    QCoro::waitFor(store.append(atEdge));
    QCoro::waitFor(store.append(today));
    EXPECT_EQ(QCoro::waitFor(store.entries()), (std::vector<HistoryEntry>{atEdge, today}));
}

// Each text breaks one rule of the format: no content, an object instead of an array, an unknown
// category, a missing folders key, a number given as a string, and 1e30, which does not fit 64
// bits.
TEST(HistoryStore, MovesAnUnreadableFileAsideUnderAUniqueName) {
    for (const std::string& text :
         {std::string(), std::string("{}"),
          std::string(R"([{"date":1,"categories":{"bogus":1},"perRule":{},"folders":{}}])"),
          std::string(R"([{"date":1,"categories":{},"perRule":{}}])"),
          std::string(R"([{"date":1,"categories":{"free":"1"},"perRule":{},"folders":{}}])"),
          std::string(R"([{"date":1,"categories":{"free":1e30},"perRule":{},"folders":{}}])")}) {
        test::TempDir dir;
        Clock clock;
        // The fraction shows that the time in the file name is cut, not rounded: .9 still gives
        // 1700000000.
        clock.set(1'700'000'000.9);
        // Takes the name the store would choose first, which forces the -2 suffix.
        dir.write("history.json.corrupt-1700000000", "earlier");
        dir.write("history.json", text);
        HistoryStore store(dir / "history.json", clock.fn());
        EXPECT_TRUE(QCoro::waitFor(store.entries()).empty()) << text;
        // The exact listing also proves that history.json was moved rather than copied, and that
        // reading wrote no fresh file in its place.
        EXPECT_EQ(filesIn(dir.path()),
                  (std::vector<std::string>{"history.json.corrupt-1700000000", "history.json.corrupt-1700000000-2"}))
            << text;
        EXPECT_EQ(test::slurp(dir / "history.json.corrupt-1700000000"), "earlier");
    }
}

// JSON text is Unicode, while a Linux path is plain bytes: the lone byte E9 is not valid UTF-8 and
// has to be escaped on the way out. The literal percent sign must come back unchanged too. The
// date's .25 is exact in binary, so comparing for equality is sound.
TEST(HistoryStore, ReadsBackWhatItWritesWithPathsThatAreNotUtf8) {
    HistoryEntry odd = entry(Date::fromReference(812'345'678.25), 7);
    odd.folders = {{"/h/caf\xe9", 5}, {"/h/100%", 6}, {"/h/plain", 7}};
    odd.perRule = {{"Caches", 9}};
    Json array = Json::array();
    array.push_back(toJson(odd));
    EXPECT_EQ(HistoryStore::decode(json::dump(array)), std::vector<HistoryEntry>{odd});
    // One bad field makes the whole text undecodable; nullopt differs from an empty but valid
    // history.
    EXPECT_EQ(HistoryStore::decode(R"([{"date":"soon","categories":{},"perRule":{},"folders":{}}])"), std::nullopt);
    EXPECT_EQ(HistoryStore::decode(R"([{"date":1,"categories":{},"perRule":{"r":-1},"folders":{"/x":1.5}}])"),
              std::nullopt);
}

// Append returns nullopt on success and an error otherwise. After an error the entry must not stay
// in memory either, or memory and file would disagree.
TEST(HistoryStore, AFailedWriteLeavesTheHistoryAsItWas) {
    test::TempDir dir;
    Clock clock;
    clock.set(1'797'000'000);
    const std::string folder = dir.mkdir("data");
    HistoryStore store(folder + "/history.json", clock.fn());
    const auto first = entry(Date::fromUnix(1'797'000'000 - 7 * day), 5 * GB);
    QCoro::waitFor(store.append(first));
    // The folder's place taken by a file: nothing can be written there.
    HistoryStore blocked(dir.write("file") + "/history.json", clock.fn());
    EXPECT_NE(QCoro::waitFor(blocked.append(first)), std::nullopt);
    EXPECT_TRUE(QCoro::waitFor(blocked.entries()).empty());
    // Root ignores permission bits, so the write would succeed and this part is left out.
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0500);
        // Mode 0500 forbids creating or renaming entries in the folder, which is what makes this
        // append fail. The mode is put back before the checks so that the folder can be written
        // and cleaned up again.
        EXPECT_NE(QCoro::waitFor(store.append(entry(Date::fromUnix(1'797'000'000), 9 * GB))), std::nullopt);
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(QCoro::waitFor(store.entries()), std::vector<HistoryEntry>{first});
    }
    // The entry from seven days ago is the baseline: 6 GB less 5 GB gives 1 GB.
    EXPECT_EQ(QCoro::waitFor(store.growth(entry(Date::fromUnix(1'797'000'000), 6 * GB)))->total, GB);
}

// --- growth, on the rules alone ---

HistoryEntry measured(double daysAgo, std::map<std::string, std::int64_t> rules,
                      std::map<std::string, std::int64_t> folders, std::int64_t used = 0) {
    // Dates count back from one fixed moment, so measured(7, ...) lies 604,800 seconds before
    // measured(0, ...).
    return HistoryEntry{Date::fromUnix(1'797'000'000 - daysAgo * day),
                        {{CategoryID::documents, used}},
                        std::move(rules),
                        std::move(folders)};
}

TEST(HistoryStore, GoingAwayDoesNotWaitForAWriteBlockedOnTheDisk) {
    test::TempDir dir;
    const std::string file = dir / "history.json";
    // The clock is read at the start of every write: holding it stands for a disk that hangs.
    auto gate = std::make_shared<std::promise<void>>();
    // Tells the test that the write has really begun; destroying the store earlier would not
    // exercise a blocked write.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    // A shared_future can be copied along with the lambda and waited on at more than one clock
    // call; a plain future allows neither.
    HistoryStore::Clock clock = [opened = gate->get_future().share(), entered] {
        entered->store(true);
        opened.wait();
        return Date::fromUnix(1'797'000'000);
    };
    // Held by pointer so that the store can be destroyed in the middle of the test, while its
    // write is still running.
    auto store = std::make_unique<HistoryStore>(file, clock);
    auto pending = store->append(entry(Date::fromUnix(1'797'000'000), GB));
    while (!entered->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // A store that waited for the write would wait for ever: the disk answers only after. The
    // bound is the patient one, which no stall of a busy machine reaches.
    const auto start = std::chrono::steady_clock::now();
    store.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(test::patientWaitMs));

    // The abandoned write still ends whole once the disk answers.
    gate->set_value();
    // The task outlives its store, so the write must own what it uses instead of reaching back
    // into the destroyed object.
    EXPECT_EQ(QCoro::waitFor(pending), std::nullopt);
    HistoryStore reread(file);
    EXPECT_EQ(QCoro::waitFor(reread.entries()).size(), 1u);
}

// The age limit is inclusive here as well: justShort is one second too young. Of the two that
// qualify the newer wins, giving 100 - 70 = 30, where the older would have given 90.
TEST(HistoryGrowth, BaselineIsTheNewestEntryAtLeastSixDaysOld) {
    const auto current = measured(0, {}, {}, 100);
    const auto exactly =
        HistoryEntry{current.date.adding(-HistoryStore::baselineAge), {{CategoryID::documents, 70}}, {}, {}};
    const auto justShort = HistoryEntry{current.date.adding(-HistoryStore::baselineAge + 1), {}, {}, {}};
    const auto older = measured(10, {}, {}, 10);
    // Without a baseline there is no result at all, which is different from a growth of zero.
    EXPECT_EQ(HistoryStore::growth({justShort}, current), std::nullopt);
    EXPECT_EQ(HistoryStore::growth({}, current), std::nullopt);
    EXPECT_EQ(HistoryStore::growth({older, exactly, justShort}, current)->total, 30);
    // A shrinking disk gives a negative total; free never counts.
    auto shrunk = current;
    // 40 - 70 = -30, although free is in this entry and missing from the baseline.
    shrunk.categories = {{CategoryID::documents, 40}, {CategoryID::free, 1'000'000}};
    EXPECT_EQ(HistoryStore::growth({exactly}, shrunk)->total, -30);
}

TEST(HistoryGrowth, TopItemsFollowTheRules) {
    struct Case {
        const char* name;
        HistoryEntry baseline, current;
        std::vector<GrowthItem> top;
    };
    // In the parent cases A grows by 10 GB: B's 6 GB reaches half of that and removes A, while 4
    // GB does not. In the 10 % case x grows by 1090 MB against the rule's 1000 and is hidden, y by
    // 1120 MB and stays. At most three items remain, so One and d drop out. Folders starting at 1
    // byte count as already recorded, hence the + 1 in their later sizes.
    const Case cases[] = {
        {"new rule counts whole, shrinking rule not at all",
         measured(7, {{"Caches", 5 * GB}, {"Logs", GB}}, {}),
         measured(0, {{"Caches", 4 * GB}, {"Logs", GB}, {"Xcode", 2 * GB}}, {}),
         {{"Xcode", 2 * GB}}},
        {"baseline without folders: every folder counts whole",
         measured(7, {}, {}),
         measured(0, {}, {{"/h/a", 3 * GB}, {"/h/b", 1}}),
         {{"a", 3 * GB}, {"b", 1}}},
        {"new folder below the smallest recorded one did not grow",
         measured(7, {}, {{"/h/big", 5 * GB}, {"/h/small", GB}}),
         measured(0, {}, {{"/h/big", 5 * GB}, {"/h/small", GB}, {"/h/new", GB / 2}}),
         {}},
        {"a subfolder that grew at least half as much explains its parent",
         measured(7, {}, {{"/h/A", GB}, {"/h/A/B", GB}}),
         measured(0, {}, {{"/h/A", 11 * GB}, {"/h/A/B", 7 * GB}}),
         {{"B", 6 * GB}}},
        {"a subfolder that grew less leaves both",
         measured(7, {}, {{"/h/A", GB}, {"/h/A/B", GB}}),
         measured(0, {}, {{"/h/A", 11 * GB}, {"/h/A/B", 5 * GB}}),
         {{"A", 10 * GB}, {"B", 4 * GB}}},
        {"a folder within 10 % of a rule is hidden, one further off is not",
         measured(7, {{"R", 0}}, {{"/h/x", 1}, {"/h/y", 1}}),
         measured(0, {{"R", 1000 * MB}}, {{"/h/x", 1090 * MB + 1}, {"/h/y", 1120 * MB + 1}}),
         {{"y", 1120 * MB}, {"R", 1000 * MB}}},
        {"a folder growing most goes first after the final sort",
         measured(7, {}, {{"/h/p", 1}, {"/h/q", 1}}),
         measured(0, {{"Four", 4 * GB}, {"One", GB}}, {{"/h/p", 9 * GB + 1}, {"/h/q", 2 * GB + 1}}),
         {{"p", 9 * GB}, {"Four", 4 * GB}, {"q", 2 * GB}}},
        {"equal rule deltas follow their names",
         measured(7, {}, {}),
         measured(0, {{"b", 5}, {"a", 5}, {"c", 5}, {"d", 1}}, {}),
         {{"a", 5}, {"b", 5}, {"c", 5}}},
    };
    for (const Case& c : cases) {
        const auto result = HistoryStore::growth({c.baseline}, c.current);
        // Stops here on an empty result, since the next line dereferences it.
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->top, c.top) << c.name;
    }
}

// The baseline's two max figures overflow when added, and max - min overflows when subtracted;
// signed overflow is undefined in C++, so the sums must be held within range.
TEST(HistoryGrowth, CorruptFiguresNeitherOverflowNorCrash) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    auto baseline = measured(7, {{"r", min}}, {{"/h/a", min}, {"/h/b", max}}, max);
    baseline.categories[CategoryID::system] = max;
    auto current = measured(0, {{"r", max}}, {{"/h/a", max}, {"/h/b", min}, {"/h/c", max}}, -5);
    const auto result = HistoryStore::growth({baseline}, current);
    ASSERT_TRUE(result);
    // This is 0 - max. Subtracting max from -5 and stopping at the limit would give min, which is
    // one lower.
    EXPECT_EQ(result->total, -max);
    ASSERT_FALSE(result->top.empty());
    EXPECT_EQ(result->top.front().delta, max);
}

TEST(LocalCalendar, ComparesWeeksByTheirFirstDayAcrossTheYearsEnd) {
    ZoneScope zone("UTC");
    // The argument is the first day of the week: 2 is Monday and 1 is Sunday.
    const LocalCalendar monday(2);
    // Noon keeps the moment well away from a day boundary, and timegm reads the fields as UTC,
    // matching the pinned zone. In std::tm years count from 1900 and months from 0.
    const auto at = [](int y, int m, int d) {
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_hour = 12;
        return Date::fromUnix(static_cast<double>(::timegm(&t)));
    };
    // Mon 29 Dec 2025 ... Sun 4 Jan 2026 is one week; ISO numbering calls it week 1 of 2026 while
    // the year of 29 Dec is 2025, so a (week, year) key splits it.
    EXPECT_TRUE(monday.sameWeek(at(2025, 12, 29), at(2026, 1, 4)));
    // Sunday and the Monday after it: one day apart, yet in two weeks.
    EXPECT_FALSE(monday.sameWeek(at(2026, 1, 4), at(2026, 1, 5)));
    // The same week number a year apart is not the same week.
    EXPECT_FALSE(monday.sameWeek(at(2025, 1, 6), at(2026, 1, 5)));
    // 1 January 2026 is a Thursday, so its week starts in the old year: on Monday the 29th, or on
    // Sunday the 28th when weeks begin on Sunday.
    EXPECT_EQ(monday.weekStart(at(2026, 1, 1)), (LocalCalendar::Day{2025, 12, 29}));
    EXPECT_EQ(LocalCalendar(1).weekStart(at(2026, 1, 1)), (LocalCalendar::Day{2025, 12, 28}));
    // Months hold the day to the target month's end.
    EXPECT_EQ(monday.day(*monday.addingMonths(at(2026, 3, 31), -1)), (LocalCalendar::Day{2026, 2, 28}));
    EXPECT_EQ(monday.day(*monday.addingMonths(at(2026, 1, 15), -12)), (LocalCalendar::Day{2025, 1, 15}));
    // NaN has no calendar day, and converting it to an integer would be undefined, so it has to be
    // caught first.
    EXPECT_EQ(monday.day(Date::fromUnix(std::nan(""))), std::nullopt);
}

}  // namespace
}  // namespace quillmoor
