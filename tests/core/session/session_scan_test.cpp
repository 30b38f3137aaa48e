// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <future>
#include <thread>

#include "core/storage/storage_model.h"
#include "session_fixture.h"

namespace quillmoor::test {
namespace {

using Phase = QuillmoorSession::Phase;
using Kind = Phase::Kind;

// Drives a session through scans whose walks are fed by hand: a test starts a scan, waits for its
// entry in scans.scans, sends batches, then finishes the feed and awaits the task. Between these
// steps it checks what the session shows, locks, caches and publishes. Walks are reached by index
// or as the last one, so a test must wait for a walk to open before feeding it. expectScanStart()
// goes before a further scan, so that before() holds the count to compare with. Hooks that block
// on a future hold measuring open while something else happens.
class SessionScan : public SessionFixture {};

// With no cache file the start still ends in ready, and the empty scan list shows that it began no
// walk of its own.
TEST_F(SessionScan, WithoutACacheAndWithoutARescanItBecomesReady) {
    ready();
    EXPECT_TRUE(session->phase().is(Kind::ready));
    EXPECT_TRUE(session->findings().empty());
    EXPECT_FALSE(session->summary());
    EXPECT_FALSE(session->showingCachedResults());
    EXPECT_TRUE(scans.scans.empty());
}

TEST_F(SessionScan, StartFromCacheThenRescanScansOnceAndKeepsTicks) {
    ready();
    expectScanStart();
    const Hit a = hit("caches", ".cache/a", 100);
    const Hit b = hit("caches", ".cache/b", 50);
    const Hit c = hit("downloads", "Downloads/c", 7);
    // This scan leaves the cache file that the second session starts from.
    scanOnce({a, b, c});
    session.reset();
    // Lets work left by the old session run out before a new one uses the same folder.
    drain();

    make();
    auto starting = session->start(true);
    // Two, because the list still holds the walk that filled the cache.
    ASSERT_TRUE(waitFor([&] { return !scans.scans.empty() && scans.scans.size() == 2; }));
    // The cached findings are on screen, with their default ticks, before the scan reports.
    EXPECT_TRUE(session->showingCachedResults());
    EXPECT_EQ(paths(session->findings()), (std::vector<std::string>{a.path, b.path, c.path}));
    // 100 + 50: the items of the caches rule are ticked by default, the 7 bytes in Downloads are
    // not.
    EXPECT_EQ(session->headlineBytes(), 150);
    // Turns both defaults round, a off and c on, so a reset to defaults after the rescan would
    // show.
    session->changeSelection([&](Selection& s) {
        s.toggle(a.path, session->findings());
        s.toggle(c.path, session->findings());
    });
    const Hit d = hit("caches", ".cache/d", 30);
    batch(lastScan(), {a, b, c, d});
    // Gives the batch time to be taken in; without this wait the next check would pass even if d
    // were about to appear.
    settle();
    EXPECT_EQ(paths(session->findings()).size(), 3u);  // the old list stays until the scan ends
    finish(lastScan());
    QCoro::waitFor(std::move(starting));

    EXPECT_EQ(scans.scans.size(), 2u);
    EXPECT_FALSE(session->showingCachedResults());
    // a stays off and c stays on by choice, b was not touched, and d arrives ticked as a caches
    // item.
    EXPECT_TRUE(session->phase().is(Kind::ready));
    // Known items keep the user's choice; the new one gets its default.
    EXPECT_EQ(session->selection().selected, (std::unordered_set<std::string>{b.path, c.path, d.path}));
}

TEST_F(SessionScan, AScanStartedWhileTheCacheLoadsWins) {
    ready();
    expectScanStart();
    scanOnce({hit("caches", ".cache/a", 100)});
    session.reset();
    drain();

    make();
    auto starting = session->start(false);
    auto scanning = session->rescan(QualityOfService::userInitiated);  // before the cache is read
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 2; }));
    // The start has to finish before the checks below, or a cache read arriving late could still
    // put its findings on screen unnoticed.
    QCoro::waitFor(std::move(starting));
    EXPECT_FALSE(session->showingCachedResults());
    EXPECT_TRUE(session->findings().empty());
    EXPECT_TRUE(session->phase().is(Kind::scanning));
    finish(lastScan());
    QCoro::waitFor(std::move(scanning));
    // One walk for the cache and one for the rescan; the start added none.
    EXPECT_EQ(scans.scans.size(), 2u);
}

TEST_F(SessionScan, FindingsStreamOnlyWhenNoneWereShown) {
    ready();
    auto scanning = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 1; }));
    // With nothing on screen there is no list to protect, so a batch shows before the walk ends.
    // After a start from cache the old list is kept instead.
    batch(scan(0), {hit("caches", ".cache/a", 100)});
    ASSERT_TRUE(waitFor([&] { return session->findings().size() == 1; }));
    EXPECT_EQ(session->progress().files, 1);
    finish(scan(0));
    QCoro::waitFor(std::move(scanning));
    EXPECT_TRUE(session->summary());
    EXPECT_TRUE(session->lastScanned());
}

// A newer scan may start while an older one waits at any of its suspension points; only the
// newest generation publishes, and the older walk is ended.
TEST_F(SessionScan, ANewerScanSupersedesTheOlderAtEveryAwait) {
    // diskRead: the first scan has not opened its walk. batch: its walk is open with a hit sent.
    // finished: its last event is sent but perhaps not yet handled. measuring: its findings are
    // published and the measure hook is blocked.
    enum class Point { diskRead, batch, finished, measuring };
    for (const Point point : {Point::diskRead, Point::batch, Point::finished, Point::measuring}) {
        SCOPED_TRACE(static_cast<int>(point));
        // Walks are addressed by index, so each round has to count from 0 again.
        scans.scans.clear();
        // A cache left by the round before would be shown at start and spoil the checks for empty
        // findings.
        std::filesystem::remove(dir / "support/scan-cache.json");
        std::promise<void> release;
        // Shared, because the hook is copied into the session and may wait on the same release for
        // both scans.
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> measured = 0;
        auto d = deps();
        d.measure = [&, released](
                        const QuillmoorSession::MeasureRequest& request) -> std::optional<QuillmoorSession::Measured> {
            released.wait();
            if (request.superseded()) return std::nullopt;
            // Counts only measurements that were still wanted, so 0 after the first scan and 1
            // after the second prove which of them got through.
            ++measured;
            QuillmoorSession::Measured m;
            m.storage.total = 1;
            return m;
        };
        session = std::make_unique<QuillmoorSession>(d);
        QCoro::waitFor(session->start(false));

        auto first = session->rescan(QualityOfService::userInitiated);
        if (point != Point::diskRead) {
            ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 1; }));
            if (point == Point::batch) batch(scan(0), {hit("caches", ".cache/old", 1)});
            if (point == Point::finished || point == Point::measuring) {
                batch(scan(0), {hit("caches", ".cache/old", 1)});
                finish(scan(0));
            }
            if (point == Point::measuring) {
                // The phase turns ready before measuring ends, so this is reached while the hook
                // is still blocked.
                ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
            }
        }
        auto second = session->rescan(QualityOfService::userInitiated);
        // Superseded at the disk reading, the first scan opens no walk and the second gets index
        // 0. At the other points the first walk holds index 0 and the second gets 1.
        const std::size_t newest = point == Point::diskRead ? 0 : 1;
        ASSERT_TRUE(waitFor([&] { return scans.scans.size() == newest + 1; }));
        if (point == Point::batch) {
            EXPECT_TRUE(scan(0).terminated);
        }
        // Released only after the second walk has opened, so a first scan waiting in the hook
        // finds itself superseded when it wakes.
        release.set_value();
        QCoro::waitFor(std::move(first));
        // At the measuring point the first scan's findings were already published and rightly stay
        // until the second scan ends.
        if (point != Point::measuring) {
            EXPECT_TRUE(paths(session->findings()).empty());
        }
        EXPECT_FALSE(session->storage());
        EXPECT_EQ(measured, 0);

        batch(scan(newest), {hit("caches", ".cache/new", 2)});
        finish(scan(newest));
        QCoro::waitFor(std::move(second));
        EXPECT_EQ(paths(session->findings()), std::vector<std::string>{home + "/.cache/new"});
        EXPECT_EQ(measured, 1);
        EXPECT_TRUE(session->storage());
        // The hook refers to locals of this round, so the session and its remaining work must end
        // before they do.
        session.reset();
        drain();
    }
}

TEST_F(SessionScan, AStreamEndingWithoutItsFinishedEventLeavesLeftoversToScanAgain) {
    ready();
    auto scanning = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 1; }));
    batch(scan(0), {hit("appLeftovers", "Library/Application Support/tld.maker.tool", 5, true)});
    ASSERT_TRUE(waitFor([&] { return !session->findings().empty(); }));
    EXPECT_EQ(session->findings()[0].items[0].tag, "Checking apps\u2026");
    EXPECT_TRUE(session->checkingApps());
    // Closes the stream without a ScanFinished event, as a walk that broke off would. The session
    // has to leave the scanning phase all the same.
    scan(0).feed.finish();
    QCoro::waitFor(std::move(scanning));
    EXPECT_TRUE(session->phase().is(Kind::ready));
    EXPECT_FALSE(session->checkingApps());
    // The summary comes with the finished event, so there is none, though the findings that had
    // arrived are kept.
    EXPECT_FALSE(session->summary());
    ASSERT_EQ(session->findings().size(), 1u);
    // The apps can no longer become known from this scan, so the tag stops promising a check and
    // the item stays locked.
    EXPECT_EQ(session->findings()[0].items[0].tag, "Scan again to clear");
    EXPECT_TRUE(session->findings()[0].items[0].locked);
}

// The usual deps supply no inventory. Even a complete scan then cannot tell a leftover from an
// installed app's data, so the lock stays.
TEST_F(SessionScan, WithoutAnInventoryLeftoversStayLockedAfterAScan) {
    ready();
    expectScanStart();
    scanOnce({hit("appLeftovers", "Library/Application Support/tld.maker.tool", 5, true)});
    EXPECT_FALSE(session->checkingApps());
    EXPECT_FALSE(session->inventoryIsCurrent());
    EXPECT_EQ(session->findings()[0].items[0].tag, "Scan again to clear");
    // No value at all, which means not known; an empty list would mean that the apps were checked
    // and nothing was left over.
    EXPECT_FALSE(session->leftovers());
}

TEST_F(SessionScan, AnInventoryLiftsTheLockAndHidesInstalledApps) {
    auto d = deps();
    d.inventory = [](const QuillmoorSession::InventoryRequest&) -> std::optional<std::vector<AppInfo>> {
        AppInfo app;
        // The id is in mixed case while the path below has it in lower case: the two must match
        // without regard to case for the file to be hidden.
        app.bundle = AppBundle{"/Applications/Tool.app", std::string("TLD.Maker.Tool"), "Tool", 10};
        return std::vector<AppInfo>{app};
    };
    session = std::make_unique<QuillmoorSession>(d);
    QCoro::waitFor(session->start(false));
    expectScanStart();
    scanOnce({hit("appLeftovers", "Library/Preferences/tld.maker.tool.plist", 5),
              hit("appLeftovers", "Library/Application Support/gone.maker.app", 7, true)});
    EXPECT_TRUE(session->inventoryIsCurrent());
    // Shows that the inventory belongs to the scan on screen and not to an earlier one.
    EXPECT_EQ(session->inventoryScanStarted(), session->lastScanStarted());
    EXPECT_EQ(paths(session->findings()),
              std::vector<std::string>{home + "/Library/Application Support/gone.maker.app"});
    EXPECT_FALSE(session->findings()[0].items[0].locked);
    ASSERT_TRUE(session->leftovers());
    EXPECT_EQ(session->leftovers()->size(), 1u);
}

// Scans take the next generation as they start; the shown result and the app inventory carry
// the generation of the scan they come from, so a screen tells data made before a move from data
// made after it without comparing clock times. A scan dropped before its result leaves its number
// unused.
TEST_F(SessionScan, ResultsAndTheInventoryCarryTheGenerationOfTheirScan) {
    auto d = deps();
    d.inventory = [](const QuillmoorSession::InventoryRequest&) -> std::optional<std::vector<AppInfo>> {
        return std::vector<AppInfo>{};
    };
    session = std::make_unique<QuillmoorSession>(d);
    QCoro::waitFor(session->start(false));
    // 0 stands for no result yet; the first scan's number is above it.
    EXPECT_EQ(session->lastScanGeneration(), 0);
    EXPECT_EQ(session->inventoryGeneration(), 0);

    expectScanStart();
    // A scan that finds nothing still publishes a result and so carries its number.
    scanOnce({});
    const std::int64_t first = session->scanGeneration();
    EXPECT_GT(first, 0);
    EXPECT_EQ(session->lastScanGeneration(), first);
    EXPECT_EQ(session->inventoryGeneration(), first);

    expectScanStart();
    auto dropped = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    // The number is taken when the scan starts, while the shown result still has the old one. With
    // first = 1 this scan is 2 and the next is 3.
    EXPECT_EQ(session->scanGeneration(), first + 1);
    EXPECT_EQ(session->lastScanGeneration(), first);  // shown: still the first scan's
    // Kept now, because after the next rescan lastScan() is the newer walk.
    auto& droppedScan = lastScan();
    expectScanStart();
    auto scanning = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    // The dropped walk reports its end first, the order in which it could most easily be taken for
    // the newest result.
    finish(droppedScan);
    finish(lastScan());
    QCoro::waitFor(std::move(scanning));
    QCoro::waitFor(std::move(dropped));
    EXPECT_EQ(session->scanGeneration(), first + 2);
    EXPECT_EQ(session->lastScanGeneration(), first + 2);
    EXPECT_EQ(session->inventoryGeneration(), first + 2);
}

// An inventory of one Flatpak app, "Paint", while `installed` holds.
std::function<std::optional<std::vector<AppInfo>>(const QuillmoorSession::InventoryRequest&)> paintInventory(
    std::shared_ptr<std::atomic<bool>> installed) {
    // The flag is shared with the test, which can remove the app after the session has taken its
    // copy of the hook.
    return [installed](const QuillmoorSession::InventoryRequest&) -> std::optional<std::vector<AppInfo>> {
        // An empty list, not an empty optional: the apps were looked up and there are none, so
        // leftovers can be judged.
        if (!*installed) return std::vector<AppInfo>{};
        AppInfo app;
        app.bundle = AppBundle{"/var/lib/flatpak/app/org.example.Paint", std::string("org.example.Paint"), "Paint", 10};
        return std::vector<AppInfo>{app};
    };
}

// A Flatpak app removed between two scans leaves no Trash entry; its leftovers keep the name the
// inventory last knew, so they are offered as that app's, not as an unnamed group.
TEST_F(SessionScan, ARemovedFlatpakKeepsItsNameForItsLeftovers) {
    auto d = deps();
    auto installed = std::make_shared<std::atomic<bool>>(true);
    d.inventory = paintInventory(installed);
    session = std::make_unique<QuillmoorSession>(d);
    QCoro::waitFor(session->start(false));
    const Hit data = hit("appLeftovers", ".var/app/org.example.Paint", 7, true);
    expectScanStart();
    scanOnce({data});
    ASSERT_TRUE(session->leftovers());
    // Known and empty: the data belongs to an app that is still installed.
    EXPECT_TRUE(session->leftovers()->empty());

    *installed = false;
    expectScanStart();
    scanOnce({data});
    ASSERT_TRUE(session->leftovers());
    ASSERT_EQ(session->leftovers()->size(), 1u);
    EXPECT_EQ((*session->leftovers())[0].displayName, std::optional<std::string>("Paint"));
    // Kept under the id in lower case, though the bundle spells it org.example.Paint.
    EXPECT_EQ(session->trashedApps().at("org.example.paint").name, "Paint");
}

// The desktop's applications changed: the apps are listed again against the shown scan, and an
// app that went has its leftovers looked for by a scan of its own in the background.
TEST_F(SessionScan, AppsAreListedAgainWhenTheDesktopChanges) {
    auto d = deps();
    auto installed = std::make_shared<std::atomic<bool>>(true);
    auto listings = std::make_shared<std::atomic<int>>(0);
    d.inventory = [listings, list = paintInventory(installed)](const QuillmoorSession::InventoryRequest& request) {
        ++*listings;
        return list(request);
    };
    session = std::make_unique<QuillmoorSession>(d);
    QCoro::waitFor(session->start(false));
    // Asked before any scan, so the call has to return without using the inventory hook.
    QCoro::waitFor(session->refreshApps());
    EXPECT_EQ(listings->load(), 0);  // nothing shown yet to list them against

    const Hit data = hit("appLeftovers", ".var/app/org.example.Paint", 7, true);
    expectScanStart();
    scanOnce({data});
    // The scan itself listed the apps once; the later counts of 2 and 3 come from the two
    // refreshes.
    ASSERT_EQ(listings->load(), 1);
    EXPECT_EQ(session->appInventory().size(), 1u);
    EXPECT_TRUE(session->leftovers()->empty());

    // Listed again with nothing changed: no scan follows.
    expectScanStart();
    QCoro::waitFor(session->refreshApps());
    EXPECT_EQ(listings->load(), 2);
    // A scan wrongly started by the refresh would need a moment to open its walk; checking at once
    // could miss it.
    settle();
    EXPECT_EQ(scans.scans.size(), before());

    *installed = false;
    QCoro::waitFor(session->refreshApps());
    EXPECT_EQ(listings->load(), 3);
    // The new listing shows at once, before the scan for leftovers has run.
    EXPECT_TRUE(session->appInventory().empty());
    EXPECT_EQ(session->trashedApps().at("org.example.paint").name, "Paint");
    // The session starts this scan itself, so the test has no task to await and must watch the
    // list of walks.
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    batch(lastScan(), {data});
    finish(lastScan());
    // The optional is tested before its size is read, since it may have no value while the scan is
    // under way.
    ASSERT_TRUE(waitFor([&] { return session->leftovers() && session->leftovers()->size() == 1; }));
    EXPECT_EQ((*session->leftovers())[0].displayName, std::optional<std::string>("Paint"));
}

TEST_F(SessionScan, TagAgesCountFromEachScanNotFromLaunch) {
    ready();
    const Hit tool = hit("tools", ".tools/old", 10);
    // 10 days after the item's time. Less than a month still reads as 1 month, not 0.
    clock.set(tool.modified.adding(10 * 86'400));
    expectScanStart();
    scanOnce({tool});
    EXPECT_EQ(session->findings()[0].items[0].tag, "Last used 1 mo ago");
    // The process stays up for months; the next scan ages from its own start.
    clock.set(tool.modified.adding(95 * 86'400));
    // At 95 days the tag reads 3 months: the part month is dropped. An age counted from the launch
    // would still say 1.
    expectScanStart();
    scanOnce({tool});
    EXPECT_EQ(session->findings()[0].items[0].tag, "Last used 3 mo ago");
}

TEST_F(SessionScan, VersionsPinnedByProjectsAreInUseOnceTheScanEnds) {
    ready();
    const Hit pinned = hit("tools", ".pyenv/versions/3.11.4", 10, true);
    const Hit unused = hit("tools", ".pyenv/versions/3.8.10", 10, true);
    // A real file, because its text is what pins 3.11.4; the finished event below passes on only
    // its path.
    dir.write("home/code/site/.python-version", "3.11.4\n");
    // 200 days, past six months but short of seven, so the version no project pins reads 6 months.
    clock.set(pinned.modified.adding(200 * 86'400));
    expectScanStart();
    auto task = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
    batch(lastScan(), {pinned, unused});
    // Sent by hand, because the event must carry the path of the version file. The batch before it
    // says nothing of pins, so the tags can only be settled here.
    lastScan().feed.yield(
        ScanFinished{ScanSummary{2, 20, 0, 1.5}, ScanExtras{}, {home + "/code/site/.python-version"}});
    lastScan().feed.finish();
    QCoro::waitFor(std::move(task));

    ASSERT_EQ(session->findings().size(), 1u);
    const auto& items = session->findings()[0].items;
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        const bool inUse = item.path == pinned.path;
        EXPECT_EQ(item.tag, inUse ? "In use" : "Last used 6 mo ago") << item.path;
        // The pin changes both tag and lock: 3.11.4 is in use and locked, 3.8.10 can be cleaned.
        EXPECT_EQ(item.locked, inUse) << item.path;
    }
    // What is cached is tagged the same.
    const auto cached = ScanCache(dir / "support/scan-cache.json").load();
    ASSERT_TRUE(cached);
    // Equal as a whole, so the cache is written after the pins are applied; a start from it shows
    // the same locks.
    EXPECT_EQ(cached->findings, session->findings());
}

TEST_F(SessionScan, AFailedDiskReadingIsNeitherShownNorCached) {
    ready();
    expectScanStart();
    scanOnce({hit("caches", ".cache/a", 1)});
    const DiskInfo good = session->disk();
    EXPECT_EQ(good, (DiskInfo{1'000'000, 400'000}));
    // A total of 0 marks a failed reading. The scan goes on with it, but the last good figures
    // must remain.
    diskReading.set(DiskInfo{0, 0});
    expectScanStart();
    scanOnce({hit("caches", ".cache/a", 1)});
    EXPECT_EQ(session->disk(), good);
    // The refresh outside a scan follows the same rule.
    QCoro::waitFor(session->refreshDisk());
    EXPECT_EQ(session->disk(), good);
    const auto cached = ScanCache(dir / "support/scan-cache.json").load();
    ASSERT_TRUE(cached);
    // Were the zeros cached, the next start would show them as the size of the disk.
    EXPECT_EQ(cached->disk, good);
}

TEST_F(SessionScan, MeasuringPublishesWithTheDiskOfNow) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto d = deps();
    d.measure = [released](const QuillmoorSession::MeasureRequest& request) {
        // Holds measuring after its request has been made, so request.disk keeps the 400'000 free
        // bytes of the scan's own reading.
        released.wait();
        QuillmoorSession::Measured m;
        m.storage = StorageModel::refreshed(
            StorageSnapshot{0, 0, {CategoryTotal{CategoryID::documents, 100}}, {}, 0, false, false}, request.disk);
        return std::optional(m);
    };
    session = std::make_unique<QuillmoorSession>(d);
    QCoro::waitFor(session->start(false));
    auto scanning = session->rescan(QualityOfService::userInitiated);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 1; }));
    finish(scan(0));
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
    // A clean frees space while measuring runs.
    diskReading.set(DiskInfo{1'000'000, 600'000});
    // Before the release, so the session knows the newer disk when the measurement comes back with
    // the older one.
    QCoro::waitFor(session->refreshDisk());
    release.set_value();
    QCoro::waitFor(std::move(scanning));
    ASSERT_TRUE(session->storage());
    // 1'000'000 - 600'000. Taking the figures from the request's disk would give 600'000 used.
    EXPECT_EQ(session->storage()->used, 400'000);
}

TEST_F(SessionScan, StartRescanWaitsForTheEventLoop) {
    ready();
    // Gives no task to await. The scan begins only once waitFor lets the event loop run, which is
    // why the generation is still 0 just after the call.
    session->startRescan();
    EXPECT_TRUE(session->phase().is(Kind::ready));  // nothing changed inside the caller's turn
    EXPECT_EQ(SessionTestAccess::generation(*session), 0);
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::scanning) && scans.scans.size() == 1; }));
    finish(scan(0));
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
}

TEST_F(SessionScan, AUtilityScanFoldsOnTheUtilityQueue) {
    ready();
    auto scanning = session->rescan(QualityOfService::utility);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 1; }));
    // The quality of service given to rescan has to reach the scanner unchanged; waiting for the
    // task then shows that the fold completes at that level too.
    EXPECT_EQ(scan(0).priority, QualityOfService::utility);
    finish(scan(0));
    QCoro::waitFor(std::move(scanning));
}

// The session may go away at any moment; what it started finishes harmlessly.
TEST_F(SessionScan, DestroyingTheSessionMidOperationIsSafe) {
    // midScan has an open walk without hits, midFold a batch just sent, midMeasure a blocked hook
    // after the findings are out, and midClean a confirmed clean under way.
    enum class Moment { midScan, midFold, midMeasure, midClean };
    for (const Moment moment : {Moment::midScan, Moment::midFold, Moment::midMeasure, Moment::midClean}) {
        SCOPED_TRACE(static_cast<int>(moment));
        scans.scans.clear();
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto d = deps();
        d.measure = [released](const QuillmoorSession::MeasureRequest&) {
            released.wait();
            return std::optional<QuillmoorSession::Measured>(QuillmoorSession::Measured{});
        };
        session = std::make_unique<QuillmoorSession>(d);
        QCoro::waitFor(session->start(false));
        auto scanning = session->rescan(QualityOfService::userInitiated);
        ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 1; }));
        std::optional<QCoro::Task<void>> cleaning;
        // Not waited for, so the session can go while the batch is still to be folded.
        if (moment == Moment::midFold) batch(scan(0), {hit("caches", ".cache/a", 1, true)});
        if (moment == Moment::midMeasure || moment == Moment::midClean) {
            batch(scan(0), {hit("caches", ".cache/a", 1, true)});
            finish(scan(0));
            ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
        }
        if (moment == Moment::midClean) {
            // The clean is to be the only work in progress, so measuring is let go and the scan
            // awaited first.
            release.set_value();
            QCoro::waitFor(std::move(scanning));
            session->requestClean();
            cleaning = session->confirmClean();
            // Already cleaning when confirmClean() hands back its task, before the event loop has
            // run again.
            ASSERT_TRUE(session->phase().is(Kind::cleaning));
            session.reset();
            settle(20);
            // The task outlives the session and must still come to its end; one left suspended
            // would hang the test here.
            QCoro::waitFor(std::move(*cleaning));
            continue;
        }
        // Goes before the release, so a hook still waiting returns to a session that is gone. A
        // destructor that waited for the hook would never get past this line.
        session.reset();
        release.set_value();
        settle(20);
        QCoro::waitFor(std::move(scanning));
        if (moment == Moment::midScan || moment == Moment::midFold) {
            // In these two moments the walk was still open, so destroying the session has to end
            // it. In midMeasure the walk had finished by itself.
            EXPECT_TRUE(scan(0).terminated);
        }
    }
}

// The contents read ahead at launch are what the start shows, whatever the file holds by then;
// a read ahead that found no cache shows nothing, as a missing file does. Read and ready when the
// start begins, they are shown in its own turn (before the window's next frame); still being read,
// the start waits for them.
TEST_F(SessionScan, StartShowsTheCacheReadAheadInsteadOfReadingItAgain) {
    ready();
    expectScanStart();
    const Hit a = hit("caches", ".cache/a", 100);
    scanOnce({a});
    session.reset();
    drain();
    const std::string file = dir / "support/scan-cache.json";
    // Read directly once, to have the true contents to hand over as the read made ahead.
    const auto cached = ScanCache(file).load();
    ASSERT_TRUE(cached);
    struct Case {
        const char* name;
        std::optional<ScanCacheContents> ahead;
        bool readyAtStart;
        std::vector<std::string> shown;
    };
    // The third case is the telling one: the file has a scan in it, yet nothing may be shown
    // because the read ahead reported none.
    const std::vector<Case> cases = {{"read ahead", cached, true, {a.path}},
                                     {"still being read", cached, false, {a.path}},
                                     {"nothing read ahead", std::nullopt, true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::filesystem::exists(file));  // the file still holds the scan: it is not read
        std::promise<std::optional<QuillmoorSession::CachedScan>> read;
        // Plays the reader at launch. A promise takes one value, so this runs once a round, either
        // before the session is built or after its start.
        const auto finishRead = [&] {
            if (c.ahead)
                read.set_value(QuillmoorSession::readyToShow(*c.ahead));
            else
                read.set_value(std::nullopt);
        };
        auto d = deps();
        // A future can only be moved; the shared pointer keeps the deps that hold it copyable.
        d.cacheReadAhead =
            std::make_shared<std::future<std::optional<QuillmoorSession::CachedScan>>>(read.get_future());
        if (c.readyAtStart) finishRead();
        session = std::make_unique<QuillmoorSession>(std::move(d));
        auto starting = session->start(false);
        // Checked before the event loop runs again, so findings seen here were shown within the
        // start's own turn. In the unfinished case the list must still be empty.
        EXPECT_EQ(paths(session->findings()), c.readyAtStart ? c.shown : std::vector<std::string>{});
        if (!c.readyAtStart) finishRead();
        QCoro::waitFor(std::move(starting));
        EXPECT_EQ(paths(session->findings()), c.shown);
        // Stays false when the read ahead gave nothing, so an empty screen is not labelled as
        // cached results.
        EXPECT_EQ(session->showingCachedResults(), c.ahead.has_value());
        EXPECT_TRUE(session->phase().is(Kind::ready));
        session.reset();
        drain();
    }
}

}  // namespace
}  // namespace quillmoor::test
