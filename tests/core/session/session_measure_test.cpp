// SPDX-License-Identifier: GPL-3.0-or-later
// Post-scan measuring with the real bundle scanner, storage model, history store and inventory
// over a fixture home; only the system probe is scripted.

#include <qcoro/qcorotask.h>

#include <atomic>

#include "core/apps/app_fixture.h"
#include "core/session/storage_measuring.h"
#include "core/storage/history_store.h"
#include "session_fixture.h"

namespace quillmoor::test {
namespace {

// Seconds, the unit of the unix() value it is subtracted from, so 7 * day is 604'800.
constexpr double day = 86'400;

// Runs a session whose measure, recordHistory and inventory hooks lead to StorageMeasuring, with
// one HistoryStore behind both measuring and recording. The hooks reach probe and history through
// the fixture, so a test can hold or release the probe after the session is built. A scan's path
// here is batches, then the finished event with its tree, then measuring, then one new history
// entry beside the seeded one.
class SessionMeasure : public SessionFixture {
protected:
    SessionMeasure() {
        // The one installed app. Its bundle id is what later hides the preference file named after
        // it from the leftovers.
        makeBundle(dir, "home/Applications/Notes.app", xmlInfo("tld.maker.notes", "Notes"));
        // A week-old day, so the new scan has a baseline to grow against.
        HistoryEntry old;
        old.date = Date::fromUnix(clock.get().unix() - 7 * day);
        old.categories[CategoryID::documents] = 10;
        EXPECT_FALSE(QCoro::waitFor(history->append(old)));
    }

    // Replaces three hooks of the usual deps and starts without a rescan, so a test begins with no
    // walk running. The reference returned is to the object the fixture's session pointer owns,
    // and ends with it.
    QuillmoorSession& makeMeasuring() {
        auto d = deps();
        d.measure = [this](const QuillmoorSession::MeasureRequest& request) {
            return StorageMeasuring::measure(request, probe, *history, {});
        };
        d.recordHistory = [this](const HistoryEntry& entry) { StorageMeasuring::record(*history, entry); };
        d.inventory = &StorageMeasuring::inventory;
        session = std::make_unique<QuillmoorSession>(std::move(d));
        QCoro::waitFor(session->start(false));
        return *session;
    }

    // A root of 5000 bytes whose two children, 3000 and 2000, account for all of it. The children
    // can reach the history as folders; the root cannot.
    ScanExtras extras() const {
        ScanExtras e;
        e.tree = SizeNode{home, 5000, {SizeNode{home + "/Documents", 3000, {}}, SizeNode{home + "/Library", 2000, {}}}};
        return e;
    }

    // Counts include the baseline from the constructor, so 1 means that no scan has been recorded
    // yet.
    std::vector<HistoryEntry> stored() { return QCoro::waitFor(history->entries()); }

    // Returns a copy, which stays valid when the session replaces its findings. An empty result
    // means the path is not shown, which is how the tests check that an item was hidden.
    std::optional<FindingItem> item(const std::string& path) const {
        for (const auto& f : session->findings())
            for (const auto& i : f.items)
                if (i.path == path) return i;
        return std::nullopt;
    }

    std::shared_ptr<HistoryStore> history =
        std::make_shared<HistoryStore>(dir / "support/history.json", [this] { return clock.get(); });
    // Atomic, as is holdProbe, because the probe waits in its loop while the test goes on polling
    // and changing these values.
    std::atomic<int> probed = 0;
    std::atomic<bool> holdProbe = false;
    StorageMeasuring::Probe probe =
        [this](const ScanExtras&, const StorageMeasuring::Superseded& superseded) -> std::optional<StorageProbe> {
        // Counted before the wait, so a test can tell that measuring has begun while the probe is
        // still held.
        ++probed;
        while (holdProbe) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Asked after the hold, so a scan started while the probe waited is noticed and this
        // measurement gives no result.
        if (superseded()) return std::nullopt;
        return StorageProbe{{}, 700, 0};
    };
};

TEST_F(SessionMeasure, AScanIsExplainedOnceAndLeftoversUnlockAfterMeasuring) {
    makeMeasuring();
    const Hit gone = hit("appLeftovers", "Library/Application Support/tld.maker.gone", 40, true);
    const Hit notes = hit("appLeftovers", "Library/Preferences/tld.maker.notes.plist", 5);
    // Connected after the start, so the counts cover this scan alone.
    SignalCount storage(session.get(), &QuillmoorSession::storageChanged);
    SignalCount growth(session.get(), &QuillmoorSession::growthChanged);
    SignalCount inventory(session.get(), &QuillmoorSession::appInventoryChanged);

    auto task = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return !scans.scans.empty(); }));
    batch(lastScan(), {gone, notes});
    ASSERT_TRUE(waitFor([&] { return item(gone.path).has_value(); }));
    EXPECT_TRUE(item(gone.path)->locked);  // apps not known yet
    EXPECT_EQ(item(gone.path)->tag, "Checking apps\u2026");
    finish(lastScan(), 1, extras());
    QCoro::waitFor(std::move(task));

    ASSERT_TRUE(session->storage());
    // The total is that of the fixture's disk reading, not the 5000 bytes of the scanned tree.
    EXPECT_EQ(session->storage()->total, 1'000'000);
    ASSERT_EQ(session->apps().size(), 1u);
    EXPECT_EQ(session->apps()[0].bundleID, "tld.maker.notes");
    ASSERT_EQ(session->appInventory().size(), 1u);
    EXPECT_TRUE(session->inventoryIsCurrent());
    EXPECT_FALSE(session->checkingApps());
    EXPECT_TRUE(session->growth());
    // One signal of each kind for a whole scan; a second publication of the same result would make
    // a count 2.
    EXPECT_EQ((std::vector<int>{storage.count(), growth.count(), inventory.count()}), (std::vector<int>{1, 1, 1}));

    // Unlocked; the installed app's own data is not a leftover.
    ASSERT_TRUE(item(gone.path));
    EXPECT_FALSE(item(gone.path)->locked);
    EXPECT_FALSE(item(notes.path));

    const auto entries = stored();
    ASSERT_EQ(entries.size(), 2u);
    // 40 + 5: the history counts what the rule matched, including the 5 bytes of the installed
    // app's file that the findings no longer show.
    EXPECT_EQ(entries.back().perRule.at("appLeftovers"), 45);
    EXPECT_EQ(entries.back().folders.at(home + "/Documents"), 3000);
    EXPECT_FALSE(entries.back().folders.contains(home));
}

TEST_F(SessionMeasure, ASecondScanDuringMeasuringDropsTheFirstAndWritesNoHistoryForIt) {
    makeMeasuring();
    // Set before the scan, or the probe could run through before the second scan starts.
    holdProbe = true;
    auto first = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return !scans.scans.empty(); }));
    finish(lastScan(), 1, extras());
    // Now the first scan is past its walk and inside measuring, the moment this test is about.
    ASSERT_TRUE(waitFor([&] { return probed.load() == 1; }));

    expectScanStart();
    // Must come before the hold is lifted: the probe asks superseded() as soon as it wakes, and
    // would otherwise deliver the first scan's figures.
    auto second = session->rescan(QualityOfService::userInitiated);
    holdProbe = false;
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(session->storage());
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(session->checkingApps());  // the newer scan's value stays

    // Until the second walk has opened, lastScan() would still be the first one.
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    finish(lastScan(), 1, extras());
    QCoro::waitFor(std::move(second));
    EXPECT_TRUE(session->storage());
    EXPECT_TRUE(session->inventoryIsCurrent());
    // The baseline and the second scan; the first left no entry.
    EXPECT_EQ(stored().size(), 2u);
}

TEST(StorageMeasuring, FiguresFromTheTreeAndTheFindings) {
    // Developer less simulators never goes below 0; a disk reading with more free than total uses 0.
    const SizeNode tree{
        "/h",
        100,
        {SizeNode{"/h/Library",
                  60,
                  {SizeNode{"/h/Library/Developer", 10, {SizeNode{"/h/Library/Developer/CoreSimulator", 30, {}}}}}},
         SizeNode{"/h/b", 60, {}}, SizeNode{"/h/a", 60, {}}}};
    // Developer is 10 - 30 = -20 and volume used is 100 - 150 = -50; both are raised to 0. With no
    // apps passed in, applications is 0 too.
    const StorageInputs in = StorageMeasuring::inputs(DiskInfo{100, 150}, {}, {}, 100, tree);
    EXPECT_EQ(in.developer, 0);
    EXPECT_EQ(in.volumeUsed, 0);
    EXPECT_EQ(in.applications, 0);

    // Every depth competes, equal bytes by path; the root is never listed.
    EXPECT_EQ(StorageMeasuring::topFolders(tree, 3),
              (std::map<std::string, std::int64_t>{{"/h/Library", 60}, {"/h/a", 60}, {"/h/b", 60}}));
    // Library, Developer, CoreSimulator, b and a: the five nodes below the root, all within the
    // default limit.
    EXPECT_EQ(StorageMeasuring::topFolders(tree).size(), 5u);

    Rule one = rule("one", {}, CleanAction::trash);
    Rule two = rule("two", {}, CleanAction::trash);
    // Two rules with one name share a key, since the totals are kept by name: 3 + 4 + 5 = 12 under
    // "one".
    two.name = one.name;
    const auto sized = [](std::string path, std::int64_t bytes) {
        FindingItem i;
        i.path = std::move(path);
        i.bytes = bytes;
        return i;
    };
    const QuillmoorSession::Findings findings{Finding::unsorted(one, {sized("/h/x", 3)}),
                                              Finding::unsorted(two, {sized("/h/y", 4), sized("/h/z", 5)})};
    EXPECT_EQ(StorageMeasuring::perRule(findings), (std::map<std::string, std::int64_t>{{"one", 12}}));
}

}  // namespace
}  // namespace quillmoor::test
