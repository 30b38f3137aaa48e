// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <thread>

#include "session_fixture.h"

namespace quillmoor::test {
namespace {

using Phase = QuillmoorSession::Phase;
using Kind = Phase::Kind;

class SessionUndo : public SessionFixture {
protected:
    // The rule book the app ships decides what a cache clear may take, never a test's own rules.
    void shippedBook() { *book = RuleBook::bundled(); }

    // Scans `hits`, ticks exactly `ticked` and cleans them.
    CleanReport scanAndClean(std::vector<Hit> hits, const std::unordered_set<std::string>& ticked) {
        ready();
        expectScanStart();
        scanOnce(std::move(hits));
        Selection selection;
        selection.selected = ticked;
        session->setSelection(selection);
        session->requestClean();
        QCoro::waitFor(session->confirmClean());
        EXPECT_TRUE(session->phase().is(Kind::done));
        return session->phase().report;
    }
};

TEST_F(SessionUndo, UndoPutsTheBatchBackAndTicksWhatWasTicked) {
    const Hit a = hit("downloads", "Downloads/a.bin", 10);
    const Hit b = hit("downloads", "Downloads/b.bin", 20);
    const Hit c = hit("downloads", "Downloads/c.bin", 30);
    const CleanReport report = scanAndClean({a, b, c}, {a.path, b.path});
    EXPECT_EQ(report.trashedBytes, 30);
    EXPECT_EQ(session->lastBatchTrashedBytes(), 30);
    EXPECT_EQ(session->lastCleanFreedBytes(), 0);  // moved to the Trash: nothing freed yet
    EXPECT_EQ(session->freedToday(), 0);
    EXPECT_EQ(paths(session->findings()), std::vector<std::string>{c.path});

    // a's place is taken again: it stays in the Trash and out of the findings.
    dir.write("home/Downloads/a.bin", "new");
    const std::size_t started = scans.scans.size();
    const RestoreReport restored = QCoro::waitFor(session->undo());
    ASSERT_EQ(restored.restored.size(), 1u);
    EXPECT_EQ(restored.skipped.at(a.path), RestoreSkip::originalExists);
    EXPECT_TRUE(session->phase().is(Kind::scanning));
    EXPECT_EQ(paths(session->findings()), (std::vector<std::string>{b.path, c.path}));
    EXPECT_TRUE(session->selection().selected.contains(b.path));  // ticked before, put back, ticked again
    EXPECT_FALSE(session->selection().selected.contains(c.path));
    EXPECT_EQ(session->headlineBytes(), 20);
    EXPECT_EQ(session->lastBatchTrashedBytes(), 10);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == started + 1; }));  // and a rescan follows
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));

    // A second undo asks the ledger again: only what is still in the Trash can come back.
    std::filesystem::remove(a.path);
    EXPECT_EQ(QCoro::waitFor(session->undo()).restored.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == started + 2; }));
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
    EXPECT_TRUE(QCoro::waitFor(session->undo()).restored.empty());
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == started + 3; }));
    finish(lastScan());
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
}

TEST_F(SessionUndo, UndoDuringAScanDropsThatScanAndStartsAnother) {
    const Hit a = hit("downloads", "Downloads/a.bin", 10);
    scanAndClean({a}, {a.path});
    session->dismissDone();  // the pending rescan starts
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 2; }));
    auto undoing = session->undo();
    EXPECT_TRUE(scan(1).terminated);  // ended before the undo's first wait
    batch(scan(1), {hit("caches", ".cache/late", 5)});
    QCoro::waitFor(std::move(undoing));
    EXPECT_EQ(paths(session->findings()), std::vector<std::string>{a.path});
    ASSERT_TRUE(waitFor([&] { return scans.scans.size() == 3; }));
    finish(scan(2));
    ASSERT_TRUE(waitFor([&] { return session->phase().is(Kind::ready); }));
}

TEST_F(SessionUndo, EmptyingCountsAsRunningAndFreesTheBatchOnce) {
    const Hit a = hit("downloads", "Downloads/a.bin", 10);
    const Hit installer = hit("oldInstallers", "Installers/b.deb", 5);
    scanAndClean({a, installer}, {a.path});
    auto emptying = session->emptyTrashedFromLastClean();
    EXPECT_EQ(session->actionsRunning(), 1);
    EXPECT_TRUE(session->isBusy());
    // The automatic clean waits for it, so the batch's figures are not overwritten.
    const Phase done = session->phase();
    SessionTestAccess::setPhase(*session, Phase::ready());
    EXPECT_TRUE(QCoro::waitFor(session->autoClean({"oldInstallers"})).cleanedIDs.empty());
    SessionTestAccess::setPhase(*session, done);
    EXPECT_EQ(QCoro::waitFor(std::move(emptying)).bytes, 10);
    EXPECT_EQ(session->actionsRunning(), 0);
    EXPECT_EQ(session->lastCleanFreedBytes(), 10);
    EXPECT_EQ(session->lastBatchTrashedBytes(), 0);
    EXPECT_EQ(session->freedToday(), 10);
    EXPECT_EQ(QCoro::waitFor(session->emptyTrashedFromLastClean()).bytes, 0);
    EXPECT_EQ(session->freedToday(), 10);
}

TEST_F(SessionUndo, PicksMoveAsOneBatchAndComeBack) {
    ready();
    const std::string file = dir.write("home/Videos/clip.mp4", "clip");
    const std::string folder = dir.mkdir("home/Videos/old");
    const auto fileItem = pickItem(file, 4);
    const auto folderItem = pickItem(folder, 8);
    ASSERT_TRUE(fileItem && folderItem);

    const CleanReport report = QCoro::waitFor(session->trashPicks({*fileItem, *folderItem}, PickKind::userFile));
    EXPECT_EQ(report.cleanedIDs.size(), 2u);
    ASSERT_TRUE(session->lastPick());
    EXPECT_EQ(session->lastPick()->count, 2);
    EXPECT_EQ(session->lastPick()->bytes, 12);
    EXPECT_EQ(session->lastPick()->noun, "item");
    EXPECT_EQ(defaults->stringValue(QuillmoorSession::lastPickBatchKey), uuidText(report.batch));
    EXPECT_EQ(session->actionsRunning(), 0);

    // A batch where everything is refused keeps the previous one.
    const auto outside = FindingItem{"/etc/hostname", "hostname", 1, 0, {}, false, {}, false, false};
    const CleanReport refused = QCoro::waitFor(session->trashPicks({outside}, PickKind::userFile));
    EXPECT_TRUE(refused.cleanedIDs.empty());
    EXPECT_EQ(refused.failures.size(), 1u);
    EXPECT_EQ(session->lastPick()->id, report.batch);

    const RestoreReport restored = QCoro::waitFor(session->undoPicks());
    EXPECT_EQ(restored.restored.size(), 2u);
    EXPECT_TRUE(exists(file));
    EXPECT_FALSE(session->lastPick());
    EXPECT_FALSE(defaults->stringValue(QuillmoorSession::lastPickBatchKey));
    EXPECT_EQ(QCoro::waitFor(session->undoPicks()), RestoreReport{});

    EXPECT_EQ(session->pickRefusal("/etc/hostname"), "Outside your home folder");
    EXPECT_EQ(session->pickRefusal(file), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(session->checkPick(outside)), "Outside your home folder");
}

// A scan that starts while a move or its undo runs may walk a folder before the change reaches it:
// the change is told with that scan's generation, so its result never shows the disk as changed.
TEST_F(SessionUndo, AMoveOrUndoIsToldWithTheNewestScanStartedBeforeItEnded) {
    ready();
    const std::string folder = dir.mkdir("home/Videos/old");
    const auto folderItem = pickItem(folder, 8);
    ASSERT_TRUE(folderItem);
    std::vector<TrashChange> told;
    QObject::connect(session.get(), &QuillmoorSession::trashChanged,
                     [&](const TrashChange& change) { told.push_back(change); });

    // The move runs off the GUI thread and ends on it, so the scan below starts before it ends.
    auto moving = session->trashPicks({*folderItem}, PickKind::userFile);
    auto scanning = session->rescan(QualityOfService::userInitiated);
    const std::int64_t duringMove = SessionTestAccess::generation(*session);
    QCoro::waitFor(std::move(moving));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].moved.contains(folder));
    EXPECT_GE(told[0].generation, duringMove);

    auto restoring = session->undoPicks();
    auto again = session->rescan(QualityOfService::userInitiated);
    const std::int64_t duringUndo = SessionTestAccess::generation(*session);
    QCoro::waitFor(std::move(restoring));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kind, TrashChange::Kind::putBack);
    EXPECT_GE(told[1].generation, duringUndo);
}

TEST_F(SessionUndo, APickedFolderTakesTheFindingsBelowItWhileItMoves) {
    const Hit cached = hit("caches", ".cache/app/blob", 10);
    ready();
    expectScanStart();
    scanOnce({cached});
    const auto folder = pickItem(home + "/.cache/app", 10);
    ASSERT_TRUE(folder);
    QCoro::waitFor(session->trashPicks({*folder}, PickKind::userFile));
    EXPECT_TRUE(session->findings().empty());
    EXPECT_FALSE(session->cleanProgress());
}

TEST_F(SessionUndo, StoredBatchesComeBackAtStartOnlyWhileTheLedgerHoldsThem) {
    defaults->set(QuillmoorSession::lastPickBatchKey, "not a uuid");
    defaults->set(QuillmoorSession::lastUninstallKey,
                  platform::DefaultsValue::Dictionary{{"batch", uuidText(QUuid::createUuid())}});
    ready();
    EXPECT_FALSE(session->lastPick());
    EXPECT_EQ(defaults->stringValue(QuillmoorSession::lastPickBatchKey), "not a uuid");
    EXPECT_FALSE(session->lastUninstall());  // no "app": left as it is
    EXPECT_TRUE(defaults->dictionaryValue(QuillmoorSession::lastUninstallKey));

    defaults->set(QuillmoorSession::lastUninstallKey,
                  platform::DefaultsValue::Dictionary{{"batch", uuidText(QUuid::createUuid())}, {"app", "Tool"}});
    defaults->set(QuillmoorSession::lastPickBatchKey, uuidText(QUuid::createUuid()));
    ready();
    EXPECT_FALSE(session->lastUninstall());  // the ledger knows no such batch: the key goes
    EXPECT_FALSE(defaults->dictionaryValue(QuillmoorSession::lastUninstallKey));
    EXPECT_FALSE(defaults->stringValue(QuillmoorSession::lastPickBatchKey));
}

TEST_F(SessionUndo, ClearingCachesTakesOnlyDirectChildrenOfTheCacheRoots) {
    shippedBook();
    ready();
    const std::string direct = dir.mkdir("home/Library/Caches/tld.maker.tool");
    dir.write("home/Library/Caches/tld.maker.tool/blob", "b");
    const std::string nested = dir.mkdir("home/Library/Caches/deeper/tld.maker.tool");
    dir.mkdir("home/elsewhere");
    const std::string linked = home + "/Library/Caches/linked";
    ::symlink((home + "/elsewhere").c_str(), linked.c_str());
    const std::string flatpakCache = dir.mkdir("home/.var/app/org.maker.Tool/cache");
    const std::string flatpakChild = dir.write("home/.var/app/org.maker.Tool/cache/fontconfig", "f");

    AppInfo app;
    app.bundle = AppBundle{"/Applications/Tool.app", std::string("tld.maker.tool"), "Tool", 1};
    app.data = {DataLocation{DataLocationKind::caches, direct, 100}, DataLocation{DataLocationKind::caches, nested, 5},
                DataLocation{DataLocationKind::caches, linked, 5},
                DataLocation{DataLocationKind::caches, flatpakCache, std::nullopt}};
    const CleanReport report = QCoro::waitFor(session->clearCaches(app));
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{direct, flatpakChild}));
    EXPECT_TRUE(exists(nested));
    EXPECT_TRUE(exists(home + "/elsewhere"));
    EXPECT_EQ(session->freedToday(), report.deletedBytes);
    EXPECT_GE(report.deletedBytes, 100);
    EXPECT_EQ(session->actionsRunning(), 0);
    // What the button counted but was not cleared is told, with its reason.
    EXPECT_EQ(report.failures.at(nested), "it is not in a caches folder");
    EXPECT_EQ(report.failures.at(linked), "it is a link, and what it points to is left alone");
}

TEST_F(SessionUndo, ClearingCachesEmptiesTheAppsOwnCacheFolderNeverThroughALink) {
    shippedBook();
    ready();
    // ~/.cache/inkpot with a file, a folder and a link to a folder outside; ~/.cache/linked is
    // itself a link; an app with nothing to clear.
    const std::string own = dir.mkdir("home/.cache/inkpot");
    const std::string file = dir.write("home/.cache/inkpot/index.bin", std::string(5000, 'i'));
    const std::string folder = dir.mkdir("home/.cache/inkpot/tiles");
    dir.write("home/.cache/inkpot/tiles/0.png", std::string(40000, 't'));
    const std::string outside = dir.write("home/Documents/keep.txt", "k");
    const std::string inner = own + "/docs";
    ASSERT_EQ(::symlink((home + "/Documents").c_str(), inner.c_str()), 0);
    const std::string linkedCache = home + "/.cache/linked";
    ASSERT_EQ(::symlink((home + "/Documents").c_str(), linkedCache.c_str()), 0);
    const std::string other = dir.write("home/.cache/other/blob", "o");

    AppInfo app;
    app.bundle = AppBundle{home + "/Applications/inkpot", std::string("org.maker.Inkpot"), "Inkpot", 1};
    app.data = {DataLocation{DataLocationKind::caches, own, 8000},
                DataLocation{DataLocationKind::caches, linkedCache, 1}};
    const CleanReport report = QCoro::waitFor(session->clearCaches(app));
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{file, folder}));
    EXPECT_GE(report.deletedBytes, 45000);  // the folder inside is measured, not counted as nothing
    EXPECT_TRUE(exists(own));               // the app's folder stays, emptied of what it held
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(exists(outside));  // nothing through a link
    EXPECT_TRUE(exists(other));    // nor another app's cache
    EXPECT_EQ(report.failures,
              (std::map<std::string, std::string>{{inner, "it is a link, and what it points to is left alone"},
                                                  {linkedCache, "it is a link, and what it points to is left alone"}}));

    AppInfo bare;
    bare.bundle = AppBundle{home + "/Applications/bare", std::string("org.maker.Bare"), "Bare", 1};
    const std::int64_t freed = session->freedToday();
    const CleanReport nothing = QCoro::waitFor(session->clearCaches(bare));
    EXPECT_TRUE(nothing.cleanedIDs.empty());
    EXPECT_TRUE(nothing.failures.empty());
    EXPECT_EQ(session->freedToday(), freed);
}

// With the rule book the app ships: a Flatpak app's "~/.var/app/<id>/cache" and an app's own
// "~/.cache/<name>" are emptied, files and folders inside alike, the folders themselves kept.
TEST_F(SessionUndo, ClearingCachesWithTheShippedBookEmptiesAFlatpakAppsCacheAndAnAppsOwnCacheFolder) {
    shippedBook();
    ready();
    struct Case {
        const char* name;
        const char* folder;  // the app's cache folder, in the home
    };
    for (const Case& c : {Case{"a Flatpak app", ".var/app/org.example.App/cache"}, Case{"its own", ".cache/inkpot"}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.mkdir(std::string("home/") + c.folder);
        const std::string file = dir.write(std::string("home/") + c.folder + "/c1.bin", std::string(60'000, 'c'));
        const std::string sub = dir.mkdir(std::string("home/") + c.folder + "/sub");
        dir.write(std::string("home/") + c.folder + "/sub/c2.bin", std::string(40'000, 's'));
        AppInfo app;
        app.bundle = AppBundle{home + "/Applications/app", std::string("org.example.App"), "Example", 1};
        app.data = {DataLocation{DataLocationKind::caches, folder, 108'000}};
        const CleanReport report = QCoro::waitFor(session->clearCaches(app));
        EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{file, sub}));
        EXPECT_TRUE(report.failures.empty()) << report.failures.begin()->second;
        EXPECT_GE(report.deletedBytes, 100'000);
        EXPECT_TRUE(exists(folder));
        EXPECT_FALSE(exists(file) || exists(sub));
    }
}

}  // namespace
}  // namespace quillmoor::test
