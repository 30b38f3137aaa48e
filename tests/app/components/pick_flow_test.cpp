// SPDX-License-Identifier: GPL-3.0-or-later
// The one way picks go to the Trash and come back: the flow's own table (confirm, cancel, a second
// call, a partial failure, the screen's refusal, undo) over a real session, and the five screens
// that move files agreeing after a move on one screen and its undo on another.
#include "app/components/picks/pick_flow.h"

#include <qcoro/qcorotask.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/components/picks/recently_moved.h"
#include "app/views/apps/apps_page_model.h"
#include "app/views/apps/leftovers_model.h"
#include "app/views/duplicates/duplicates_screen_model.h"
#include "app/views/explore/explore_model.h"
#include "app/views/explore/explore_rules.h"
#include "app/views/explore/walked_trees.h"
#include "app/views/largefiles/large_files_model.h"
#include "core/findings/pick.h"
#include "settled.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;
namespace fs = std::filesystem;

namespace {

// Builds small homes on disk, runs pick flows and screen models over a TestSession and compares
// files, sounds, notices and lists after each step. A flow is driven by request(), which opens the
// sheet, then move() and perhaps undo(). Moves and undos end later, so the tests run the event
// loop until busy() turns false before they look at results. What a scan reports is set by hand,
// so a test must change that data together with the disk. Flows over one session share its last
// batch, which is how one screen can undo what another moved.
void write(const std::string& path, const QByteArray& bytes) {
    // Callers name files several folders deep, such as Contents/MacOS/Notes, and rely on the
    // folders being made here.
    fs::create_directories(fs::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    // QVERIFY marks the test as failed and returns from this helper, not from its caller.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A flow over two files of the home, with the app's sound counted.
struct Flow {
    // Writes the two files, then gives both flows the same session and the same sound player, so
    // the sound count covers a move made by either of them.
    Flow() {
        for (const char* name : {"a.txt", "b.txt"}) {
            write(path(name), "x");
            // pickItem's result is dereferenced at once, so the path must be one for which it
            // returns an item; the file has been written just before.
            picks.push_back({*pickItem(path(name)), {path(name), 1, false, std::nullopt, false, false}});
        }
        flow.setSession(t.session.get());
        flow.setSound(&sound);
        other->setSession(t.session.get());
        other->setSound(&sound);
    }
    std::string path(const std::string& name) const { return t.home + "/" + name; }
    // Between 0 and 2; this is what the onDisk column of the table is compared with.
    int onDisk() const { return int(fs::exists(path("a.txt"))) + int(fs::exists(path("b.txt"))); }

    // Declared first and so destroyed last: the flows and the sound player below go before the
    // session they were given.
    TestSession t;
    // The callback does nothing, so no sound is heard while played() still counts. It stands above
    // the flows because they keep its address.
    TrashSoundPlayer sound{[] {}};
    PickFlow flow{[this] { return t.home; }};
    // Another screen's flow over the same session.
    std::unique_ptr<PickFlow> other = std::make_unique<PickFlow>([this] { return t.home; });
    std::vector<PickFlow::Pick> picks;
};

// A home with the app "Notes.app", listed by the app inventory while its bundle is there, and the
// leftovers of the removed "org.example.Gone", both in the scan's size tree.
struct AppsAndLeftovers {
    AppsAndLeftovers()
        : t([apps = apps](QuillmoorSession::Deps& d) {
              // Reports the app as not running, so that a running app does not get in the way of
              // the uninstall.
              d.tagContext.isAppRunning = [](const std::string&) { return false; };
              // Reads the shared list at each request, not when the session is made: the list is
              // still empty at that point and is filled further down. The test on the bundle's
              // path makes the app drop out after the uninstall and return after the undo.
              d.inventory = [apps](const QuillmoorSession::InventoryRequest&) {
                  std::vector<AppInfo> found;
                  for (const auto& app : *apps)
                      if (fs::exists(app.bundle.path)) found.push_back(app);
                  return std::optional(found);
              };
          }) {
        notes = t.home + "/Applications/Notes.app";
        // A minimal bundle description. Its identifier and name are the same as those given to
        // AppBundle below, so the disk and the inventory tell the same story.
        write(notes + "/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                              "<key>CFBundleIdentifier</key><string>tld.maker.Notes</string>"
                                              "<key>CFBundleName</key><string>Notes</string></dict></plist>");
        write(notes + "/Contents/MacOS/Notes", QByteArray(4096, 'n'));
        AppInfo app;
        app.bundle = AppBundle{notes, "tld.maker.Notes", "Notes", 8192};
        *apps = {app};
        // The pattern covers the folder written by the next line, which belongs to the app that is
        // recorded as removed after it.
        t.book->rules.push_back(rule("appLeftovers", ".var/app/*", CleanAction::trash, Safety::review));
        gone = t.hit("appLeftovers", ".var/app/org.example.Gone", 5'000'000);
        // The id equals the folder's name under .var/app, and it is also the id of the group the
        // tests look for on the leftovers page.
        t.session->recordTrashed("org.example.Gone", "Gone");
        show(true);
    }
    // What a scan from now on finds: both, or the disk without `moved`.
    void show(bool both, const std::string& moved = {}) {
        const auto node = [&](const std::string& path, std::vector<SizeNode> children = {}) {
            return SizeNode{path, both || path != moved ? 5'000'000 : 0, std::move(children)};
        };
        std::vector<SizeNode> leftovers, bundles;
        // With show(false, gone.path) the leftovers list stays empty while the app keeps its node;
        // with show(false, notes) it is the reverse. The parent folders stay in the tree in both
        // cases.
        if (both || moved != gone.path) leftovers.push_back(node(gone.path));
        if (both || moved != notes) bundles.push_back(node(notes));
        // Both lists are moved into the tree and cannot be used after this statement, which is why
        // the hits below are decided from the arguments again.
        t.extras.tree = SizeNode{t.home,
                                 10'000'000,
                                 {node(t.home + "/Applications", std::move(bundles)),
                                  node(t.home + "/.var", {node(t.home + "/.var/app", std::move(leftovers))})}};
        t.hits = both || moved != gone.path ? std::vector<Hit>{gone} : std::vector<Hit>{};
    }

    // Shared between the session's inventory callback and the constructor. It must be declared
    // before `t`, whose initialiser copies the pointer.
    std::shared_ptr<std::vector<AppInfo>> apps = std::make_shared<std::vector<AppInfo>>();
    TestSession t;
    std::string notes;
    Hit gone;
};

}  // namespace

// The tests build their sessions inside their loops, so a case starts with a fresh home and a
// batch left by one case cannot be undone in the next.
class PickFlowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs each row's act on a new Flow, waits until the flow is idle and compares the outcome
    // with the row's columns. An act may return while its move is still running, since the loop
    // below does the waiting.
    void theFlow() {
        // The `moves` column counts the signals of `flow` alone, while `sounds` covers both flows.
        // That is why the row in which the other flow does the moving expects one sound and no
        // ended move.
        const struct {
            const char* what;
            std::function<void(Flow&)> act;
            int onDisk;    // of the two files, after the act
            int sounds;    // times the move-to-Trash sound played
            int moves;     // moves ended
            bool refused;  // the strip tells a refusal
            int restored;  // -1: no undo notice
        } table[] = {
            {"confirm moves what the sheet lists",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 f.flow.move();
             },
             0, 1, 1, false, -1},
            {"cancel drops the sheet's items: a later move takes nothing",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 f.flow.cancel();
                 // The items must be gone as soon as cancel() returns; the move() that follows
                 // then has nothing to take and neither plays a sound nor reports an end.
                 QVERIFY(f.flow.confirm()->items().empty());
                 f.flow.move();
             },
             2, 0, 0, false, -1},
            {"a second call while the batch runs moves nothing more",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 f.flow.move();
                 // busy() has to be true as soon as move() returns, without a turn of the event
                 // loop, as that is what holds off the second call.
                 QVERIFY(f.flow.busy());
                 f.flow.move();
                 f.flow.request(f.picks);  // busy: no sheet either
                 QVERIFY(!f.flow.confirming());
             },
             0, 1, 1, false, -1},
            {"a partial failure moves the rest and tells the one left",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 // Removed behind the flow's back, after the sheet was filled. Both files are then
                 // missing from the home, one deleted here and one moved, so the row expects 0 on
                 // disk together with a refusal.
                 fs::remove(f.path("a.txt"));
                 f.flow.move();
             },
             0, 1, 1, true, -1},
            {"the screen's refusal keeps its path",
             [](Flow& f) {
                 // The callback names the paths to keep, with a reason for each: b.txt stays and
                 // a.txt moves, hence 1 on disk. The path is copied into the callback so that it
                 // does not depend on a local of this act.
                 f.flow.request(f.picks, [path = f.path("b.txt")] {
                     return std::map<std::string, std::string>{{path, "Changed since the search"}};
                 });
                 f.flow.move();
             },
             1, 1, 1, true, -1},
            {"undo puts the batch back",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 f.flow.move();
                 // The batch must have ended before undo() is called; the next row shows that an
                 // undo during the move brings nothing back. One sound is expected in all, so the
                 // undo does not play it.
                 QTRY_VERIFY(!f.flow.busy());
                 f.flow.undo();
             },
             2, 1, 1, false, 2},
            {"undo during the move waits for it: nothing comes back mid-batch",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 f.flow.move();
                 f.flow.undo();
                 // The other flow is busy too, although it did not start the move: the state comes
                 // from the shared session. Neither undo() has an effect, so both files stay away
                 // and no undo notice appears.
                 QVERIFY(f.other->busy());
                 f.other->undo();
             },
             0, 1, 1, false, -1},
            {"two flows undoing at once put the batch back once",
             [](Flow& f) {
                 f.flow.request(f.picks);
                 f.flow.move();
                 QTRY_VERIFY(!f.flow.busy());
                 // The second flow offers the action for a batch it did not move itself.
                 QVERIFY(f.other->outcome()->hasAction());
                 f.flow.undo();
                 // The first undo() makes the other flow busy at once, so its own undo() finds the
                 // way closed. The two files are reported as restored by the first flow, and the
                 // other gets no notice.
                 QVERIFY(f.other->busy());
                 f.other->undo();
                 QTRY_VERIFY(!f.flow.busy());
                 QVERIFY(!f.other->notice());
             },
             2, 1, 1, false, 2},
            {"a flow destroyed mid-batch: the move ends, the sound plays, the other flow offers Undo",
             [](Flow& f) {
                 f.other->request(f.picks);
                 f.other->move();
                 QVERIFY(f.flow.busy());
                 // Destroying the flow is the reason it is held by a unique_ptr. The batch has to
                 // go on without the object that started it, and the remaining flow is the one to
                 // watch for its end.
                 f.other.reset();
                 QTRY_VERIFY(!f.flow.busy());
                 QTRY_VERIFY(f.flow.outcome()->hasAction());
             },
             0, 1, 0, false, -1},
            {"a move waits while the clean's Undo runs (the toast's, the leftovers page's)",
             [](Flow& f) {
                 // Makes a finished clean first, so that the session has something to undo that is
                 // not a batch of picks.
                 f.t.scan({f.t.hit("caches", ".cache/one", 3'000'000)});
                 f.t.session->requestClean();
                 QCoro::waitFor(f.t.session->confirmClean());
                 QVERIFY(settled(f.t));
                 f.flow.request(f.picks);
                 // The task is kept and not awaited here, so the checks that follow run while the
                 // clean's undo is unfinished.
                 auto undoing = f.t.session->undo();
                 QVERIFY(f.flow.busy());
                 // Refused because of that undo: the sheet stays open with its items and both
                 // files remain. After the wait, the same sheet is moved by the second move(),
                 // without a new request().
                 f.flow.move();
                 QVERIFY(f.flow.confirming());
                 QCOMPARE(f.onDisk(), 2);
                 QCoro::waitFor(undoing);
                 QVERIFY(settled(f.t));
                 f.flow.move();
             },
             0, 1, 1, false, -1},
        };
        for (const auto& row : table) {
            Flow f;
            // Created before the act, which may end its move before it returns.
            QSignalSpy ended(&f.flow, &PickFlow::moveEnded);
            row.act(f);
            QTRY_VERIFY2(!f.flow.busy(), row.what);
            QVERIFY2(!f.flow.confirming(), row.what);
            // QVERIFY2 is used with the row's description so that a failure names its row, as the
            // rows are not separate Qt Test rows.
            QVERIFY2(f.onDisk() == row.onDisk, row.what);
            QVERIFY2(f.sound.played() == row.sounds, row.what);
            QVERIFY2(ended.count() == row.moves, row.what);
            const auto& notice = f.flow.notice();
            // Compared as equality and not as a condition, so a refusal that appears where the row
            // expects none fails as well. The notice may be empty; && keeps its value from being
            // read then.
            QVERIFY2(row.refused == (notice && std::holds_alternative<PickNotice::Refused>(notice->value)), row.what);
            QVERIFY2((row.restored >= 0) == (notice && std::holds_alternative<PickNotice::Restored>(notice->value)),
                     row.what);
            // The check above has already proved that a Restored notice is present, so std::get
            // cannot throw here.
            if (row.restored >= 0)
                QVERIFY2(std::get<PickNotice::Restored>(notice->value).count == row.restored, row.what);
            // Holds after an undo too: the rows that put a batch back still expect "pick".
            if (row.moves > 0) QVERIFY2(f.flow.state() == QStringLiteral("pick"), row.what);
            QVERIFY(settled(f.t));
        }
    }

    // One file, a copy of a kept one, shown by the explore, large-files and duplicates screens
    // (and left out by the Apps screen while the app's store holds it): moved on one screen and
    // put back from another, every screen shows it gone, then back, whichever screen did what.
    // The sheet closes (confirming turns false) while it still lists what it listed, and empties
    // only then: a screen reader never hears a closing sheet renamed "Move 0 items…".
    void theSheetClosesBeforeItEmpties() {
        // The sheet can close in two ways, by moving or by cancelling, and both must keep the same
        // order.
        for (const bool moving : {true, false}) {
            Flow f;
            f.flow.request(f.picks);
            QVERIFY(f.flow.confirming());
            // Copied while the sheet is open, to be compared with what a listener reads at the
            // moment of closing.
            const QString title = f.flow.confirm()->title();
            QCOMPARE(f.flow.confirm()->count(), 2);
            QStringList heardAsItCloses;
            // Sender and receiver share a thread, so the lambda runs inside move() or cancel() and
            // sees the sheet exactly as it is when the signal is sent.
            QObject::connect(&f.flow, &PickFlow::confirmChanged, &f.flow, [&] {
                if (!f.flow.confirming())
                    heardAsItCloses << f.flow.confirm()->title() +
                                           QStringLiteral(" (%1)").arg(f.flow.confirm()->count());
            });
            if (moving)
                f.flow.move();
            else
                f.flow.cancel();
            // One entry is expected, with a count of 2. A further signal sent after the emptying
            // would add an entry with a count of 0 and fail the comparison.
            QCOMPARE(heardAsItCloses, QStringList{title + QStringLiteral(" (2)")});
            QCOMPARE(f.flow.confirm()->count(), 0);  // emptied after
            QTRY_VERIFY(!f.flow.busy());
        }
    }

    // Nine combinations of the screen that moves and the screen that undoes, each with a new
    // session. The undo is started through the second screen's own flow, so it must know about a
    // batch it may not have moved.
    void everyScreenAgreesAfterAMoveAndAnUndo() {
        // The order matches `names` below, which is indexed with these values.
        enum Screen { explore, large, duplicates };
        const char* const names[] = {"explore", "large files", "duplicates"};
        for (const Screen mover : {explore, large, duplicates})
            for (const Screen undoer : {explore, large, duplicates}) {
                const QByteArray what = QByteArray(names[mover]) + " moves, " + names[undoer] + " undoes";
                TestSession t;
                const std::string kept = t.home + "/Pictures/beach.jpg";
                const std::string copy = t.home + "/Downloads/beach.jpg";
                QByteArray content(1'200'000, Qt::Uninitialized);
                // Filled as 300,000 words of four bytes, which covers the 1,200,000 bytes exactly;
                // the array starts uninitialised, so a size not divisible by four would leave a
                // tail unset. Both files get the same bytes, which makes them duplicates.
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
                write(kept, content);
                write(copy, content);
                // A 64-bit type is needed: twice this value is used for the home and would not fit
                // in 32 bits. The files themselves are far smaller, as the tree and the top files
                // are handed to the session and not measured.
                constexpr std::int64_t size = 2'000'000'000;  // as the scan recorded it
                const BigFile record{copy, size, Date::fromUnix(1'700'000'000), FileKind::image};
                t.extras.tree = SizeNode{t.home,
                                         2 * size,
                                         {SizeNode{t.home + "/Downloads", size, {SizeNode{copy, size, {}}}},
                                          SizeNode{t.home + "/Pictures", size, {SizeNode{kept, size, {}}}}}};
                t.extras.topFiles = {record};
                t.scan({});

                // This store is shared by the three models and so is declared before them, to be
                // destroyed after them.
                RecentlyMoved moved;
                WalkedTrees walked;
                LastOpened lastOpened;
                DuplicatesModel found;
                ExploreModel map;
                map.setStores(&walked, &moved);
                map.setSession(t.session.get());
                // The map lists the contents of the folder it is zoomed to, so it has to stand in
                // Downloads for the copy to have a row of its own.
                map.zoom(t.home + "/Downloads", true);
                QTRY_VERIFY2(map.zoomedPath() == t.home + "/Downloads", what.constData());
                LargeFilesModel list;
                list.setServices(&moved, &lastOpened);
                list.setHomeTrash(t.trash.homeFolder());
                list.setSession(t.session.get());
                DuplicatesScreenModel sets;
                sets.setStores(&found, &moved);
                sets.setSession(t.session.get());
                sets.search();
                QTRY_VERIFY(found.phase() == DuplicatesModel::Phase::found);
                // The search has already selected the copy in Downloads and not the one in
                // Pictures, which is why the duplicates case below needs no toggle.
                QVERIFY2(found.selected() == std::set<std::string>{copy}, what.constData());

                // Pending refreshes are applied first so that the lists are current when they are
                // read. There is no Apps model in this test; the shared store is checked in its
                // place, and it holds the copy exactly when the screens do not show it.
                const auto shown = [&](bool expected) {
                    map.applyPendingRefresh();
                    list.applyPendingRefresh();
                    QVERIFY2((map.rows()->indexOfPath(copy) >= 0) == expected, (what + " (explore)").constData());
                    QVERIFY2(std::any_of(list.listed().begin(), list.listed().end(),
                                         [&](const BigFile& f) { return f.path == copy; }) == expected,
                             (what + " (large files)").constData());
                    // Without the copy the kept file has no twin, so its group disappears
                    // altogether.
                    QVERIFY2(!found.groups().empty() == expected, (what + " (duplicates)").constData());
                    QVERIFY2(moved.contains(copy) != expected, (what + " (apps)").constData());
                };
                shown(true);

                // A scan from now on finds the disk without the copy.
                t.extras.tree.children[0].children.clear();
                // The first child is Downloads; Pictures keeps its file and size. The data is
                // changed before the move, so that the scan following it already reads the new
                // state.
                t.extras.tree.children[0].bytes = 0;
                t.extras.topFiles.clear();
                PickFlow* flow = nullptr;
                // The explore and large-files screens need the copy picked first, and the pick
                // arrives later, hence the waits before requestMove(). The duplicates screen opens
                // its sheet from prepare(), also with a delay.
                switch (mover) {
                    case explore:
                        map.toggle(ExploreRules::rowKey(copy));
                        QTRY_VERIFY2(map.picks().contains(copy), what.constData());
                        map.requestMove();
                        flow = map.pick();
                        break;
                    case large:
                        list.toggle(ExploreRules::rowKey(copy));
                        QTRY_VERIFY2(list.picks().contains(copy), what.constData());
                        list.requestMove();
                        flow = list.pick();
                        break;
                    case duplicates:
                        sets.prepare();
                        QTRY_VERIFY2(sets.confirming(), what.constData());
                        flow = sets.pick();
                        break;
                }
                QVERIFY2(flow->confirming(), what.constData());
                flow->move();
                QTRY_VERIFY2(!flow->busy(), what.constData());
                QVERIFY2(!fs::exists(copy), what.constData());
                // Checked before the scan is waited for, so the screens have to hide the copy
                // whether or not that scan has ended.
                shown(false);
                QVERIFY(settled(t));  // the scan after the move: it no longer finds the copy

                // The scan after the undo is held: the screens show the copy back from the undo alone.
                t.holdScans = true;
                // May belong to a screen other than the one that moved the copy. Its state must be
                // "pick" all the same, which shows that it takes the batch for the user's picks.
                PickFlow* undoing = undoer == explore ? map.pick() : undoer == large ? list.pick() : sets.pick();
                QVERIFY2(undoing->state() == QStringLiteral("pick"), what.constData());
                undoing->undo();
                QTRY_VERIFY2(!undoing->busy(), what.constData());
                QVERIFY2(fs::exists(copy), what.constData());
                QVERIFY2(!moved.contains(copy), (what + " (apps)").constData());
                QVERIFY2(!found.groups().empty(), (what + " (duplicates)").constData());
                // Listed again from what the undo put back (a copy moved from the duplicates
                // screen went with its real size, below the list's sizes).
                QVERIFY2(std::any_of(moved.returned().begin(), moved.returned().end(),
                                     [&](const BigFile& f) { return f.path == copy; }),
                         (what + " (large files)").constData());
                list.applyPendingRefresh();
                // The duplicates case went with 1,200,000 bytes and not with the recorded
                // 2,000,000,000, so it is held to the check on returned() alone.
                if (mover != duplicates)
                    QVERIFY2(std::any_of(list.listed().begin(), list.listed().end(),
                                         [&](const BigFile& f) { return f.path == copy; }),
                             (what + " (large files)").constData());
                // Switched off before the release, so that scans started later are not held again
                // and the session can settle.
                t.holdScans = false;
                t.releaseScans();
                QVERIFY(settled(t));
            }
    }

    // An app uninstalled on the Apps screen, and leftovers moved on their page, are gone from every
    // screen that shows them, and back on each after the Undo of the screen that moved them (the
    // only one that offers it: their batches are not the user's picks).
    void everyScreenAgreesAfterAnUninstallOrALeftoversClear() {
        // The values 0 and 1 index pickFlows further down, where 1 - mover gives the other screen;
        // the array must keep this order.
        enum Mover { apps, leftovers };
        for (const Mover mover : {apps, leftovers}) {
            const QByteArray what = mover == apps ? "apps" : "leftovers";
            AppsAndLeftovers f;
            TestSession& t = f.t;
            t.scan(t.hits);
            // The list of apps comes from the inventory and not from the scan, so it has its own
            // wait.
            QTRY_VERIFY(t.session->inventoryIsCurrent() && !t.session->checkingApps());
            const std::string path = mover == apps ? f.notes : f.gone.path;
            // Applications or .var/app, depending on the mover: the folder in which the item to be
            // moved is a direct row of the map.
            const std::string folder = fs::path(path).parent_path().string();

            RecentlyMoved moved;
            WalkedTrees walked;
            RunningApps running{[](const std::string&, const std::string&) { return false; }};
            ExploreModel map;
            map.setStores(&walked, &moved);
            map.setSession(t.session.get());
            map.zoom(folder, true);
            QTRY_VERIFY2(map.zoomedPath() == folder, what.constData());
            AppsPageModel shelf;
            shelf.setServices(&moved, &running, nullptr);
            shelf.setSession(t.session.get());
            LeftoversModel page;
            page.setSession(t.session.get());
            PickFlow* const pickFlows[] = {shelf.pick(), page.pick()};

            const auto shown = [&](bool expected) {
                map.applyPendingRefresh();
                shelf.applyPendingRefresh();
                page.applyPendingRefresh();
                QVERIFY2((map.rows()->indexOfPath(path) >= 0) == expected, (what + " (explore)").constData());
                const auto ids = shelf.shownIDs();
                // With mover apps the right side is `expected`; with mover leftovers it is true,
                // so the app must stay listed while the leftovers are gone. The groups below are
                // checked the same way with the roles exchanged.
                QVERIFY2((std::find(ids.begin(), ids.end(), f.notes) != ids.end()) == (expected || mover != apps),
                         (what + " (apps)").constData());
                const auto& groups = page.groups();
                QVERIFY2(std::any_of(groups.begin(), groups.end(),
                                     [](const LeftoverGroup& g) { return g.id == "org.example.Gone"; }) ==
                             (expected || mover != leftovers),
                         (what + " (leftovers)").constData());
            };
            shown(true);

            // Set before the move starts, because the scan that follows the move reads this data.
            f.show(false, path);
            PickFlow* flow = pickFlows[mover];
            if (mover == apps) {
                shelf.select(QString::fromStdString(f.notes));
                // Waited for before the uninstall is requested, so that the sheet opens for an app
                // known not to be running.
                QTRY_VERIFY2(!shelf.running(), what.constData());
                shelf.requestUninstall();
                QVERIFY2(shelf.sheetOpen(), what.constData());
                shelf.confirmUninstall();
            } else {
                page.requestClear();
                QVERIFY2(flow->confirming(), what.constData());
                flow->move();
            }
            // The uninstall is confirmed on the shelf, yet its progress is followed through the
            // shelf's pick flow, just like the clearing of leftovers.
            QTRY_VERIFY2(!flow->busy(), what.constData());
            QVERIFY2(!fs::exists(path), what.constData());
            shown(false);
            QVERIFY(settled(t));
            // Repeated after the new scan: the first check covers the time before its result is
            // known for certain, this one shows that the result does not bring the item back.
            shown(false);
            // The other screen offers no Undo of this batch.
            QVERIFY2(!pickFlows[1 - mover]->outcome()->hasAction(), what.constData());

            // The data for the next scan is restored before the undo, as the scan after it would
            // otherwise report the item as still missing.
            f.show(true);
            QVERIFY2(flow->outcome()->hasAction(), what.constData());
            flow->undo();
            QTRY_VERIFY(!flow->busy());
            QVERIFY2(fs::exists(path), what.constData());
            QVERIFY2(!moved.contains(path), what.constData());
            QVERIFY(settled(t));
            // The undo makes the inventory out of date; the app is back in the list once a new one
            // has arrived.
            QTRY_VERIFY2(t.session->inventoryIsCurrent() && !t.session->checkingApps(), what.constData());
            shown(true);
            QVERIFY(settled(t));
        }
    }

    // A move whose undo record cannot be saved (a folder stands where the ledger's file goes):
    // the user's picks, an uninstall and a leftovers clear each move, and each strip says that
    // the record was not saved, and why, until the batch is put back.
    void aLostUndoRecordIsSaidOnEveryStrip() {
        enum Mover { picks, apps, leftovers };
        for (const Mover mover : {picks, apps, leftovers}) {
            const QByteArray what = mover == picks ? "picks" : mover == apps ? "apps" : "leftovers";
            Flow plain;
            AppsAndLeftovers f;
            // Both homes are built in each pass, but the test changes the ledger of just the one
            // chosen here.
            TestSession& t = mover == picks ? plain.t : f.t;
            if (mover != picks) {
                t.scan(t.hits);
                QTRY_VERIFY(t.session->inventoryIsCurrent() && !t.session->checkingApps());
            }
            // The ledger has answered before its file is replaced, so this read does not run into
            // the folder put there next.
            QCoro::waitFor(t.ledger->all());
            // The file has to go first, as a folder cannot be created under a name that a file
            // holds. The path passed to write() then makes the ledger's own name a folder, and the
            // file inside keeps it from being empty.
            fs::remove(t.ledger->file());
            write(t.ledger->file() + "/occupied", "a folder where the file goes");

            RecentlyMoved moved;
            RunningApps running{[](const std::string&, const std::string&) { return false; }};
            AppsPageModel shelf;
            shelf.setServices(&moved, &running, nullptr);
            shelf.setSession(t.session.get());
            LeftoversModel page;
            page.setSession(t.session.get());
            PickFlow* flow = mover == picks ? &plain.flow : mover == apps ? shelf.pick() : page.pick();
            // Three ways into a move, but the result is read from one `flow` pointer, so the
            // checks that follow are the same for the user's picks, an uninstall and a leftovers
            // clear.
            switch (mover) {
                case picks:
                    plain.flow.request(plain.picks);
                    plain.flow.move();
                    break;
                case apps:
                    shelf.select(QString::fromStdString(f.notes));
                    QTRY_VERIFY2(!shelf.running(), what.constData());
                    shelf.requestUninstall();
                    QVERIFY2(shelf.sheetOpen(), what.constData());
                    shelf.confirmUninstall();
                    break;
                case leftovers:
                    page.requestClear();
                    QVERIFY2(flow->confirming(), what.constData());
                    flow->move();
                    break;
            }
            QTRY_VERIFY2(!flow->busy(), what.constData());
            // The move itself has succeeded and the text must say so; the lost record shows in the
            // tone and in the lines below it.
            QVERIFY2(flow->outcome()->text().startsWith(QStringLiteral("Moved")), what.constData());
            QVERIFY2(flow->outcome()->tone() == QStringLiteral("warning"), what.constData());
            const QStringList lines = flow->outcome()->lines();
            // isEmpty() is tested first because first() must not be called on an empty list.
            QVERIFY2(!lines.isEmpty() &&
                         lines.first().startsWith(QStringLiteral("The undo record of this move was not saved \u2014 ")),
                     (what + ": " + lines.join(QStringLiteral(" | ")).toUtf8()).constData());
            // Paths and lines go together by position: the first path belongs to the line about
            // the undo record and names the ledger's file.
            QVERIFY2(flow->outcome()->linePaths().first() == QString::fromStdString(t.ledger->file()),
                     what.constData());
            QVERIFY2(settled(t), what.constData());

            // Put back, the batch no longer needs its record: the line goes.
            QVERIFY2(flow->outcome()->hasAction(), what.constData());
            // The folder still stands in the ledger's place, so this undo has to work without a
            // record saved on disk.
            flow->undo();
            QTRY_VERIFY2(!flow->busy(), what.constData());
            // The lines are joined so that the words are looked for in each of them; an empty list
            // gives an empty text and passes.
            QVERIFY2(!flow->outcome()->lines().join(QString()).contains(QStringLiteral("undo record")),
                     what.constData());
            QVERIFY2(settled(t), what.constData());
        }
    }
};

QTEST_MAIN(PickFlowTest)
#include "pick_flow_test.moc"
