// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <future>

#include "platform/file_ops.h"
#include "session_fixture.h"
#include "test_support/listening_socket.h"

namespace quillmoor::test {
namespace {

using Phase = QuillmoorSession::Phase;
using Kind = Phase::Kind;

// Tests how a session cleans up: the way from request through confirmation to a finished report,
// the ways around that dialog (leftovers, automatic cleans), and what findings, selection, freed
// byte counts and published progress look like afterwards. Most tests build hits, pass them to
// scanned() to get a ready session showing them, and then either call confirm() for a whole user
// clean or start a run through SessionTestAccess. The latter runs are held open by a gate stream,
// so progress can be inspected midway. Findings are prepared before the clean because each test
// compares what is left with what was shown.
class SessionClean : public SessionFixture {
protected:
    // A ready session showing the findings of one scan of `hits`.
    QuillmoorSession& scanned(std::vector<Hit> hits) {
        ready();
        expectScanStart();
        scanOnce(std::move(hits));
        return *session;
    }
    // Takes a ready session through the whole dialog and returns the report by value, so it stays
    // usable after the done phase is dismissed. The phase checks are EXPECT and not ASSERT because
    // a fatal assertion cannot be used in a function that returns a value.
    CleanReport confirm() {
        session->requestClean();
        EXPECT_TRUE(session->phase().is(Kind::confirming));
        QCoro::waitFor(session->confirmClean());
        EXPECT_TRUE(session->phase().is(Kind::done));
        return session->phase().report;
    }
};

// What each operation does in each phase: acts, or leaves everything as it was.
TEST_F(SessionClean, OperationsInEachPhase) {
    // The order matters when reading a failure: the trace prints the enumerator as a number, so
    // "op 3" is dismiss and "op 8" is rescan.
    enum class Op { request, cancel, confirm, dismiss, undo, empty, clearLeftovers, autoClean, rescan };
    struct Case {
        Op op;
        Kind phase;
        Kind after;
        // Decides only whether the findings are compared too; the phase and the generation are
        // checked for every row.
        bool acts;
    };
    const std::vector<Case> cases{
        {Op::request, Kind::ready, Kind::confirming, true},
        {Op::request, Kind::scanning, Kind::scanning, false},
        {Op::request, Kind::done, Kind::done, false},
        {Op::cancel, Kind::confirming, Kind::ready, true},
        {Op::cancel, Kind::ready, Kind::ready, false},
        {Op::cancel, Kind::cleaning, Kind::cleaning, false},
        {Op::confirm, Kind::ready, Kind::ready, false},
        {Op::confirm, Kind::scanning, Kind::scanning, false},
        {Op::dismiss, Kind::done, Kind::ready, true},
        {Op::dismiss, Kind::scanning, Kind::scanning, false},
        {Op::dismiss, Kind::confirming, Kind::confirming, false},
        {Op::undo, Kind::confirming, Kind::confirming, false},
        {Op::undo, Kind::cleaning, Kind::cleaning, false},
        {Op::empty, Kind::ready, Kind::ready, false},
        {Op::empty, Kind::scanning, Kind::scanning, false},
        {Op::clearLeftovers, Kind::scanning, Kind::scanning, false},
        {Op::autoClean, Kind::scanning, Kind::scanning, false},
        {Op::autoClean, Kind::confirming, Kind::confirming, false},
        {Op::rescan, Kind::done, Kind::done, false},
        {Op::rescan, Kind::confirming, Kind::confirming, false},
    };
    // One hit belongs to oldInstallers, the rule the autoClean rows name, so an empty result there
    // means the phase refused the clean and not that nothing matched.
    scanned({hit("caches", ".cache/a", 100), hit("oldInstallers", "Installers/x.deb", 10)});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(c.op) << " in " << static_cast<int>(c.phase));
        // Forces the phase directly, so a row does not depend on where the row before it ended.
        // The done phase carries a report and is built with one; the other kinds get an empty
        // payload.
        SessionTestAccess::setPhase(
            *session, c.phase == Kind::done ? Phase::done(CleanReport(QUuid::createUuid())) : Phase{c.phase, {}});
        // Taken after the phase is forced, so that only what the operation itself changes can make
        // the comparison fail.
        const auto generation = SessionTestAccess::generation(*session);
        const auto findings = session->findings();
        switch (c.op) {
            case Op::request:
                session->requestClean();
                break;
            case Op::cancel:
                session->cancelClean();
                break;
            case Op::confirm:
                QCoro::waitFor(session->confirmClean());
                break;
            case Op::dismiss:
                session->dismissDone();
                break;
            case Op::undo:
                // A refused undo still completes, with a default report that tells of nothing
                // restored.
                EXPECT_EQ(QCoro::waitFor(session->undo()), RestoreReport{});
                break;
            case Op::empty:
                EXPECT_EQ(QCoro::waitFor(session->emptyTrashedFromLastClean()).bytes, 0);
                break;
            case Op::clearLeftovers:
                EXPECT_TRUE(QCoro::waitFor(session->clearLeftovers({home + "/x"})).cleanedIDs.empty());
                break;
            case Op::autoClean:
                EXPECT_TRUE(QCoro::waitFor(session->autoClean({"oldInstallers"})).cleanedIDs.empty());
                break;
            case Op::rescan:
                QCoro::waitFor(session->rescan(QualityOfService::userInitiated));
                // Here a rescan is not dropped: the phase stays as it was, but the wish is
                // remembered as pending.
                EXPECT_TRUE(SessionTestAccess::rescanPending(*session));
                break;
        }
        EXPECT_TRUE(session->phase().is(c.after));
        // Holds for the acting rows as well: requesting, cancelling and dismissing move the phase
        // without starting a new generation.
        EXPECT_EQ(SessionTestAccess::generation(*session), generation);
        if (!c.acts) {
            EXPECT_EQ(session->findings(), findings);
        }
        // Comes after the checks, so they see the state the operation left at once, and work it
        // set off does not run into the next row.
        settle();
    }
}

TEST_F(SessionClean, CleaningAFolderDropsEverythingBelowItAcrossRules) {
    // This second rule matches one level deeper than the big folder, so the scan shows a folder
    // and something inside it as items of two different rules.
    book->rules.push_back(rule("deep", {".cache/*/*"}, CleanAction::deleteRegenerable, Safety::review));
    const Hit big = hit("caches", ".cache/big", 100, true);
    const Hit inner = hit("deep", ".cache/big/inner", 40, true);
    const Hit other = hit("downloads", "Downloads/keep.txt", 5);
    scanned({big, inner, other});
    std::vector<TelemetryEvent> events;
    // Set only after the scan, so the list holds no events from the scan itself.
    session->onEvent = [&](const TelemetryEvent& e) { events.push_back(e); };

    const CleanReport report = confirm();
    // The inner item is not reported as cleaned, yet its row must vanish from the findings,
    // because its path lies below a folder that is gone.
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{big.path}));
    EXPECT_FALSE(exists(big.path));
    EXPECT_EQ(paths(session->findings()), std::vector<std::string>{other.path});
    EXPECT_EQ(session->lastBatch(), report.batch);
    // The folder counts once: 100 bytes, not 100 + 40 for the item inside it.
    EXPECT_EQ(session->lastCleanFreedBytes(), 100);
    EXPECT_EQ(session->freedToday(), 100);
    // The day's total is also written to the defaults, as a 64-bit integer under "bytes", and must
    // agree with what the session returns.
    EXPECT_EQ(defaults->dictionaryValue(QuillmoorSession::freedTodayKey)->at("bytes"),
              platform::DefaultsValue(std::int64_t{100}));
    settle();
    ASSERT_EQ(events.size(), 1u);  // the clean; the telemetry counts exact paths only
    EXPECT_EQ(events[0].byRule(), (std::map<std::string, std::int64_t>{{"caches", 100}}));

    // A rescan was left pending: dismissing the result starts it.
    const std::size_t started = scans.scans.size();
    session->dismissDone();
    // Fatal on purpose: without a new scan, lastScan() below would hand back an earlier one and
    // finish that.
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == started + 1; }));
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
}

TEST_F(SessionClean, FailedItemsStayShownAndTicked) {
    const Hit gone = hit("caches", ".cache/gone", 10);
    const Hit fine = hit("caches", ".cache/fine", 20);
    scanned({gone, fine});
    // The file disappears behind the session's back, after the scan showed it, so the clean finds
    // nothing to delete and has to report a failure for it.
    std::filesystem::remove(gone.path);
    const CleanReport report = confirm();
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{fine.path}));
    ASSERT_TRUE(report.failures.contains(gone.path));
    EXPECT_EQ(paths(session->findings()), std::vector<std::string>{gone.path});
    EXPECT_TRUE(session->selection().selected.contains(gone.path));
    EXPECT_EQ(session->lastBatchTrashedBytes(), 0);  // deleted, nothing trashed
}

// A folder whose deletion failed midway (a folder inside it it may not delete) keeps only what is
// left of it: the headline, and with it every figure, follows at once, not after the next scan.
TEST_F(SessionClean, APartlyDeletedItemCountsOnlyWhatIsLeft) {
    const Hit half = hit("caches", ".cache/webapp", 43'300'000, true);
    const Hit fine = hit("caches", ".cache/fine", 1'000'000);
    // Replaces the delete step for one path only. The webapp folder reports 39,300,000 bytes as
    // removed and then fails with EACCES, as a folder with an undeletable part would; any other
    // target is really deleted, identified by its device and inode as well as its path.
    cleanerActions.remove = [&](const GateTarget& t,
                                const platform::RemovedBytes& removed) -> std::optional<platform::FileError> {
        if (t.path != half.path) return platform::removeItem(t.path, {t.device, t.inode}, false, removed);
        removed(39'300'000);
        return platform::FileError::posix(EACCES, "delete", "rootlocked");
    };
    scanned({half, fine});
    EXPECT_EQ(session->headlineBytes(), 44'300'000);

    const CleanReport report = confirm();
    EXPECT_TRUE(report.failures.contains(half.path));
    EXPECT_EQ(report.partlyRemoved, (std::map<std::string, std::int64_t>{{half.path, 39'300'000}}));
    ASSERT_EQ(paths(session->findings()), std::vector<std::string>{half.path});
    // 43,300,000 found less 39,300,000 removed leaves 4,000,000. The ASSERT before it keeps
    // front() from being called on an empty list.
    EXPECT_EQ(session->findings().front().items.front().bytes, 4'000'000);
    // Still ticked: what is left is what a second clean would get back.
    EXPECT_TRUE(session->selection().selected.contains(half.path));
    EXPECT_EQ(session->headlineBytes(), 4'000'000);
    // Bytes freed by the failed item count too: 39,300,000 from the folder and 1,000,000 from the
    // file that went completely.
    EXPECT_EQ(session->lastCleanFreedBytes(), 40'300'000);
}

// With the rule book the app ships, a clean of caches never takes a socket or a named pipe a
// program may be using (the session bus listens in ~/.cache/at-spi when there is no runtime
// folder): each stays with the folders holding it, everything else of its item goes, and the
// report says why in one sentence.
TEST_F(SessionClean, ACleanLeavesSocketsAndPipesWithTheFoldersHoldingThem) {
    *book = RuleBook::bundled();
    const std::string bus = dir.mkdir("home/.cache/at-spi") + "/bus_0";
    const test::ListeningSocket listener(bus);
    // Must hold before the clean, or the later check that the socket still accepts clients would
    // say nothing about the clean.
    ASSERT_TRUE(listener.listening());
    const std::string log = dir.write("home/.cache/at-spi/old.log", std::string(3000, 'l'));
    // The pipe sits one folder deeper than the item, next to an ordinary file and beside a sibling
    // folder without a pipe. That separates the folders that must stay (pipes and sub) from the
    // one that can go (aside).
    const std::string pipe = dir.mkdir("home/.cache/pipes/sub") + "/fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string nextToPipe = dir.write("home/.cache/pipes/sub/x.bin", "x");
    const std::string aside = dir.mkdir("home/.cache/pipes/aside");
    dir.write("home/.cache/pipes/aside/y.bin", "y");
    dir.write("home/.cache/someapp/blob", std::string(5000, 's'));
    const Hit atspi = hit("userCaches", ".cache/at-spi", 8000, true);
    const Hit pipes = hit("userCaches", ".cache/pipes", 8000, true);
    const Hit someapp = hit("userCaches", ".cache/someapp", 5000, true);
    scanned({atspi, pipes, someapp});

    const CleanReport report = confirm();
    // Only the item that went completely counts as cleaned. The other two lose their ordinary
    // files, but their folders still stand, so they are listed as failures.
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{someapp.path}));
    EXPECT_FALSE(exists(someapp.path));
    EXPECT_TRUE(exists(bus));
    EXPECT_TRUE(test::ListeningSocket::accepts(bus));  // a new client still reaches the bus
    EXPECT_FALSE(exists(log));
    EXPECT_TRUE(exists(pipe));
    EXPECT_FALSE(exists(nextToPipe));
    EXPECT_FALSE(exists(aside));
    // Each sentence names the entry relative to its item: "bus_0" lies directly in at-spi, while
    // the pipe is "sub/fifo" below pipes. Comparing the whole map also proves that someapp has no
    // failure.
    EXPECT_EQ(report.failures,
              (std::map<std::string, std::string>{
                  {atspi.path,
                   "\u201cbus_0\u201d inside is a socket a program may be listening on \u2014 it stays, with the "
                   "folders that hold it"},
                  {pipes.path,
                   "\u201csub/fifo\u201d inside is a named pipe a program may be using \u2014 it stays, with the "
                   "folders that hold it"}}));
    EXPECT_TRUE(report.stayed.empty());  // no file stayed, only what may be in use
}

TEST_F(SessionClean, LeftoversOfInstalledAppsAreKeptWithTheirReason) {
    // Belongs to an app in the inventory whose bundle identifier is spelled "TLD.Maker.Tool", so
    // the match between file name and identifier must ignore case.
    const Hit installed = hit("appLeftovers", "Library/Preferences/tld.maker.tool.plist", 5);
    const Hit removed = hit("appLeftovers", "Library/Application Support/gone.maker.app", 7, true);
    const Hit checking = hit("appLeftovers", "Library/Application Support/other.maker.app", 9, true);
    scanned({installed, removed, checking});
    AppInfo tool;
    tool.bundle = AppBundle{"/Applications/Tool.app", std::string("TLD.Maker.Tool"), "Tool", 10};
    // This app is known to the app lookup but is never put in the inventory below. Its leftover is
    // therefore still offered, and only the check made while clearing can hold it back.
    apps->add({"other.maker.app", home + "/Applications/Other.app", "Other", false});

    // While the inventory is not current nothing is cleared, every item says why.
    SessionTestAccess::setInventory(*session, {}, false);
    CleanReport refused = QCoro::waitFor(session->clearLeftovers({removed.path, checking.path}));
    EXPECT_TRUE(refused.cleanedIDs.empty());
    EXPECT_EQ(refused.failures.at(removed.path), "Still checking apps \u2014 try again in a moment");
    // A run refused as a whole leaves no batch behind, so there is nothing for a later undo to
    // point at.
    EXPECT_EQ(session->lastLeftoversBatch(), std::nullopt);

    // Now the inventory is current and holds only the tool, which gives the three items three
    // outcomes: hidden, cleaned, and skipped because its app is installed.
    SessionTestAccess::setInventory(*session, {tool}, true);
    ASSERT_TRUE(session->leftovers());
    const CleanReport report = QCoro::waitFor(session->clearLeftovers({installed.path, removed.path, checking.path}));
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{removed.path}));
    EXPECT_FALSE(report.failures.contains(installed.path));  // hidden: never offered
    EXPECT_EQ(report.failures.at(checking.path), "Other is installed \u2014 skipped");
    EXPECT_EQ(session->lastLeftoversBatch(), report.batch);
    EXPECT_EQ(session->lastBatch(), report.batch);
    // Clearing leftovers does not pass through the confirmation and leaves no result to dismiss.
    EXPECT_TRUE(session->phase().is(Kind::ready));
    // Only the removed item's 7 bytes; the 5 and 9 of the two kept items are not counted.
    EXPECT_EQ(session->lastBatchTrashedBytes(), 7);
}

TEST_F(SessionClean, TheBackgroundHookOnlyHearsOfInactiveCleansThatDidSomething) {
    struct Case {
        bool active;
        bool cleansSomething;
        int calls;
    };
    for (const auto& c : std::vector<Case>{{false, true, 1}, {true, true, 0}, {false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.active << c.cleansSomething);
        // Each round makes a new session, and a session can start from cached findings, so the
        // cache of the round before has to go first.
        std::filesystem::remove(dir / "support/scan-cache.json");
        const Hit item = hit("caches", ".cache/item", 10);
        scanned({item});
        // With its only file gone, the clean still runs to done but cleans nothing, and the hook
        // must stay silent.
        if (!c.cleansSomething) std::filesystem::remove(item.path);
        int calls = 0;
        session->isAppActive = [&] { return c.active; };
        // Both hooks hold references to variables of this loop round, which is why the session is
        // destroyed before the round ends.
        session->onCleanedInBackground = [&](const CleanReport&) { ++calls; };
        confirm();
        // Gives the hook time to be called before counting; without it, a late call would slip
        // past the rounds that expect none.
        settle();
        EXPECT_EQ(calls, c.calls);
        session.reset();
        drain();
    }
}

TEST_F(SessionClean, CachedFindingsAreCleanedByTheRulesInForce) {
    const Hit item = hit("caches", ".cache/item", 10);
    scanned({item});
    // The first session has to be gone before the second is made, so that what the second one
    // shows comes from the stored cache and not from shared state.
    session.reset();
    drain();
    // The feed withdrew the rule since the cache was written.
    auto newer = std::make_shared<RuleBook>(*book);
    // The change is made on a copy with a higher version, and the copy is published before make(),
    // so the new session knows only the book without the caches rule.
    newer->version = 2;
    std::erase_if(newer->rules, [](const Rule& r) { return r.id == "caches"; });
    currentBook.set(newer);
    make();
    QCoro::waitFor(session->start(false));
    // A withdrawn rule does not hide a cached finding. The item is still shown and can be
    // confirmed; the refusal comes at clean time, with its reason.
    ASSERT_EQ(paths(session->findings()), std::vector<std::string>{item.path});
    const CleanReport report = confirm();
    EXPECT_TRUE(report.cleanedIDs.empty());
    EXPECT_EQ(report.failures.at(item.path), "The cleanup rules no longer clean this \u2014 skipped");
    EXPECT_TRUE(exists(item.path));
}

TEST_F(SessionClean, AutoCleanTakesUnselectedButNeverLockedItems) {
    const Hit installer = hit("oldInstallers", "Installers/a.deb", 10);
    scanned({installer, hit("caches", ".cache/x", 5)});
    // Nothing is ticked any more, so whatever autoClean takes is chosen by the rule ids passed to
    // it and not by the selection.
    session->changeSelection([](Selection& s) { s.selected.clear(); });
    int calls = 0;
    session->onCleanedInBackground = [&](const CleanReport&) { ++calls; };
    const CleanReport report = QCoro::waitFor(session->autoClean({"oldInstallers"}));
    // The caches item was found as well but stays, as its rule is not in the list passed in.
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{installer.path}));
    EXPECT_TRUE(session->phase().is(Kind::ready));
    settle();
    EXPECT_EQ(calls, 1);  // even while the app is in front
    // Two outcomes are right, depending on timing: the rescan after the clean is still waiting, or
    // it has already started.
    EXPECT_TRUE(SessionTestAccess::rescanPending(*session) || session->phase().is(Kind::scanning));
}

// Cleaner runs can overlap (a pick during a cache clear): each keeps its own progress, the newest
// is shown, and the property clears only when the last run ends.
TEST_F(SessionClean, OverlappingRunsKeepTheirOwnProgress) {
    ready();
    auto [gateA, openA] = AsyncStream<int>::make();
    auto [gateB, openB] = AsyncStream<int>::make();
    // Makes a run that publishes one progress and then waits until its gate is finished, so the
    // test decides when each run ends. The total serves as the run's mark: 10 is the first, 20 the
    // second.
    const auto run = [](AsyncStream<int>& gate, int total) {
        return [&gate, total](Cleaner::Progress progress) -> QCoro::Task<CleanReport> {
            CleanProgress p(total);
            p.done = 1;
            progress(p);
            co_await gate.next();
            co_return CleanReport(QUuid::createUuid());
        };
    };
    const QUuid actionA = QUuid::createUuid();
    const QUuid actionB = QUuid::createUuid();
    auto a = SessionTestAccess::withProgress(*session, run(gateA, 10), actionA);
    // The first run must have been published before the second starts, otherwise it would be open
    // which of them is the newest.
    ASSERT_TRUE(waitFor([&] { return session->cleanProgress() && session->cleanProgress()->total == 10; }));
    auto b = SessionTestAccess::withProgress(*session, run(gateB, 20), actionB);
    ASSERT_TRUE(waitFor([&] { return session->cleanProgress() && session->cleanProgress()->total == 20; }));
    // Each action finds its own progress, whichever was published last.
    EXPECT_EQ(session->cleanProgress()->action, actionB);
    ASSERT_TRUE(session->cleanProgressOf(actionA));
    EXPECT_EQ(session->cleanProgressOf(actionA)->total, 10);
    EXPECT_EQ(session->cleanProgressOf(actionB)->total, 20);
    // Neither a null id nor one that belongs to no run may fall back to the progress currently
    // shown.
    EXPECT_FALSE(session->cleanProgressOf(QUuid()));
    EXPECT_FALSE(session->cleanProgressOf(QUuid::createUuid()));
    openB.finish();  // the newer run ends first: the older one's progress shows again
    QCoro::waitFor(std::move(b));
    ASSERT_TRUE(session->cleanProgress());
    EXPECT_EQ(session->cleanProgress()->total, 10);
    EXPECT_FALSE(session->cleanProgressOf(actionB));
    openA.finish();
    QCoro::waitFor(std::move(a));
    // Only now, with no run left, is the property empty; after the second run alone ended it went
    // back to the first.
    EXPECT_FALSE(session->cleanProgress());
    EXPECT_FALSE(session->cleanProgressOf(actionA));
}

// Reports tell only the paths cleaned since the one before; several arriving before the GUI
// thread takes them must all reach the findings, and no report is kept with its paths.
TEST_F(SessionClean, ReportsArrivingTogetherDropEveryPathTheyTell) {
    const Hit a = hit("caches", ".cache/a", 10, true);
    const Hit b = hit("caches", ".cache/b", 10, true);
    const Hit c = hit("caches", ".cache/c", 10, true);
    const Hit kept = hit("downloads", "Downloads/keep.txt", 5);
    scanned({a, b, c, kept});
    auto [gate, open] = AsyncStream<int>::make();
    auto running = SessionTestAccess::withProgress(
        *session,
        [&gate, &a, &b, &c](Cleaner::Progress progress) -> QCoro::Task<CleanReport> {
            int done = 0;
            for (const Hit* h : {&a, &b, &c}) {  // all before the first delivery
                // Out of a total of 4 only three steps are reported, so done == 3 marks the last
                // report while the run is still unfinished.
                CleanProgress p(4);
                p.done = ++done;
                // Each report names its own path only. If just the newest were applied, c would
                // leave the findings while a and b stayed.
                p.cleaned = {h->path};
                progress(p);
            }
            // Holds the run open: progress is cleared when the last run ends, and the checks below
            // need to read it.
            co_await gate.next();
            co_return CleanReport(QUuid::createUuid());
        },
        QUuid::createUuid());
    ASSERT_TRUE(waitFor([&] { return session->cleanProgress() && session->cleanProgress()->done == 3; }));
    EXPECT_EQ(paths(session->findings()), std::vector<std::string>{kept.path});
    // The paths are used up once the findings have dropped them; the progress that stays visible
    // keeps its counts but not the list.
    EXPECT_TRUE(session->cleanProgress()->cleaned.empty());
    open.finish();
    QCoro::waitFor(std::move(running));
}

// A report rebuilds only the findings that lose an item: the others keep their very items, and the
// counts kept for them still add up to a fresh count.
TEST_F(SessionClean, AReportLeavesTheFindingsItDoesNotTouchShared) {
    const Hit a = hit("caches", ".cache/a", 10, true);
    const Hit b = hit("caches", ".cache/b", 20, true);
    const Hit kept = hit("downloads", "Downloads/keep.txt", 5);
    scanned({a, b, kept});
    // Returns a copy of the finding, or an empty one if the id is missing. Two empty findings
    // would make the sharing checks meaningless, hence the ASSERT on the downloads items below.
    const auto findingOf = [](const QuillmoorSession::SharedFindings& list, const std::string& id) {
        const auto at = std::find_if(list->begin(), list->end(), [&id](const Finding& f) { return f.id() == id; });
        return at == list->end() ? Finding() : *at;
    };
    const auto before = session->findingsSnapshot();
    ASSERT_FALSE(findingOf(before, "downloads").items.empty());
    session->selectionTally();  // counted before the report, as a screen would have
    auto [gate, open] = AsyncStream<int>::make();
    auto running = SessionTestAccess::withProgress(
        *session,
        [&gate, &a](Cleaner::Progress progress) -> QCoro::Task<CleanReport> {
            CleanProgress p(2);
            p.done = 1;
            // Names one of the two caches items, so that finding shrinks but does not disappear,
            // and the downloads finding is not involved.
            p.cleaned = {a.path};
            progress(p);
            co_await gate.next();
            co_return CleanReport(QUuid::createUuid());
        },
        QUuid::createUuid());
    ASSERT_TRUE(waitFor([&] { return session->cleanProgress() && session->cleanProgress()->done == 1; }));
    const auto after = session->findingsSnapshot();
    EXPECT_EQ(paths(*after), (std::vector<std::string>{b.path, kept.path}));
    // Tests for the same underlying storage, not for equal contents: a rebuilt list with identical
    // items would fail here.
    EXPECT_TRUE(findingOf(after, "downloads").items.sharesWith(findingOf(before, "downloads").items));
    EXPECT_FALSE(findingOf(after, "caches").items.sharesWith(findingOf(before, "caches").items));
    // Compares the tally carried along through the report with one counted from scratch over the
    // new findings.
    EXPECT_EQ(*session->selectionTally(), session->selection().tally(*after));
    open.finish();
    QCoro::waitFor(std::move(running));
}

// The cleaning phase names its own action, so the cleanup header shows the clean's progress even
// while a pick that started earlier keeps publishing its own.
TEST_F(SessionClean, TheCleanNamesItsOwnProgress) {
    const Hit big = hit("caches", ".cache/big", 100, true);
    scanned({big});
    auto [gate, open] = AsyncStream<int>::make();
    const QUuid pick = QUuid::createUuid();
    auto other = SessionTestAccess::withProgress(
        *session,
        [&gate](Cleaner::Progress progress) -> QCoro::Task<CleanReport> {
            // The total of 99 marks the pick; the clean has a single item, so its own progress has
            // a total of 1 and the two cannot be confused.
            progress(CleanProgress(99));
            co_await gate.next();
            co_return CleanReport(QUuid::createUuid());
        },
        pick);
    ASSERT_TRUE(waitFor([&] { return session->cleanProgressOf(pick).has_value(); }));
    std::vector<int> seen;
    // Records, at each change, only the progress of the action the session names as its clean.
    // Changes that come while that action has no progress are skipped.
    const auto watching = QObject::connect(session.get(), &QuillmoorSession::cleanProgressChanged, [&] {
        if (const auto own = session->cleanProgressOf(session->cleaningAction())) seen.push_back(own->total);
    });
    confirm();
    // Ends the recording before the pick finishes, since that changes the progress again.
    QObject::disconnect(watching);
    // The id is still there once the clean is done, so a result screen can go on asking for it.
    EXPECT_FALSE(session->cleaningAction().isNull());
    EXPECT_NE(session->cleaningAction(), pick);
    // Without at least one recorded value the loop below would pass without checking anything.
    ASSERT_FALSE(seen.empty());
    for (const int total : seen) EXPECT_EQ(total, 1);
    EXPECT_EQ(session->cleanProgressOf(pick)->total, 99);
    open.finish();
    QCoro::waitFor(std::move(other));
}

}  // namespace
}  // namespace quillmoor::test
