// SPDX-License-Identifier: GPL-3.0-or-later
// The large-files screen over a real session on a temporary home: last-opened dates looked up in
// batches off the GUI thread, ticks checked by the gate, moving to the Trash and undo across
// rescans, the keys, and the screen itself in light and dark.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <semaphore>

#include "app/components/picks/recently_moved.h"
#include "app/components/text/formatters.h"
#include "app/views/explore/explore_rules.h"
#include "app/views/largefiles/large_files_model.h"
#include "popup_heard.h"
#include "qml_harness.h"
#include "recording_file_manager.h"
#include "row_menu_keys.h"
#include "settled.h"
#include "tab_chain.h"
#include "test_session.h"
#include "test_support/ci.h"

using namespace quillmoor;
using namespace quillmoor::testing;
namespace fs = std::filesystem;
using Use = LargeFiles::LastUse;

namespace {

constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t MB = 1'000'000;

// A last-opened lookup that answers from a script and counts what it was asked; `holdAt` makes
// the lookup of that call number wait until `release`. Its state is shared with the lookups
// queued, which may run after the test's own copy is gone.
struct ScriptedLookups {
    struct State {
        std::mutex mutex;
        std::map<std::string, Use> answers;
        std::map<std::string, int> asked;
        int calls = 0;
        int holdAt = -1;
        std::binary_semaphore held{0}, release{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    LastOpened::Lookup lookup() const {
        return [state = state](const std::string& path) {
            int call = 0;
            Use answer = Use::neverOpened();
            {
                std::lock_guard lock(state->mutex);
                call = ++state->calls;
                ++state->asked[path];
                if (auto it = state->answers.find(path); it != state->answers.end()) answer = it->second;
            }
            if (call == state->holdAt) {
                state->held.release();
                state->release.acquire();
            }
            return answer;
        };
    }
    int total() const {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
    std::map<std::string, int> asked() const {
        std::lock_guard lock(state->mutex);
        return state->asked;
    }
};

std::string outside(const TestSession& t) {
    return t.dir.path().toStdString() + "/shared/cache.bin";
}

// A file on disk (one byte: the scan's record says how big it is) and its record.
BigFile file(TestSession& t, const std::string& relative, std::int64_t bytes, FileKind kind = FileKind::video) {
    const std::string path = t.home + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    return BigFile{path, bytes, Date::fromUnix(1'700'000'000), kind};
}

// Films of 5, 4 and 3 GB, an installer of 2 GB, an archive of 600 MB, a video of 150 MB, one
// outside the home folder (which the gate never lets go), a link (refused once checked), and one
// in the Trash.
void sampleHome(TestSession& t) {
    t.extras.tree = SizeNode{t.home, 20 * GB, {}};
    t.extras.topFiles = {file(t, "Movies/holiday.mkv", 5 * GB),
                         file(t, "Movies/wedding.mov", 4 * GB),
                         file(t, "Downloads/old-film.mp4", 3 * GB),
                         file(t, "Downloads/setup.deb", 2 * GB, FileKind::installer),
                         file(t, "Backups/photos.zip", 600 * MB, FileKind::archive),
                         file(t, "Clips/short.webm", 150 * MB),
                         BigFile{outside(t), 8 * GB, {}, FileKind::other},
                         file(t, ".Trash/gone.mkv", 9 * GB)};
    fs::create_symlink(t.home + "/Movies/holiday.mkv", t.home + "/Movies/link.mkv");
    t.extras.topFiles.push_back(BigFile{t.home + "/Movies/link.mkv", 1500 * MB, {}, FileKind::video});
    t.scan({});
}

// The screen at `size` on `t`'s session, its last-opened dates from `script`; `model` stays null
// when the screen did not load.
void openScreen(QmlHarness& h, TestSession& t, const ScriptedLookups& script, QSize size, LargeFilesModel*& model) {
    h.context().stores().put(std::make_unique<LastOpened>(script.lookup()));
    QVERIFY2(h.load(QStringLiteral("LargeFilesScreen { width: %1; height: %2 }").arg(size.width()).arg(size.height())),
             qPrintable(h.warnings().join('\n')));
    model = h.root()->property("model").value<LargeFilesModel*>();
    QVERIFY(model);
    model->setHomeTrash(t.trash.homeFolder());
    h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
}

struct Fixture {
    Fixture() {
        sampleHome(t);
        model.setServices(&moved, &lastOpened);
        model.setHomeTrash(t.trash.homeFolder());
        model.setSession(t.session.get());
    }
    std::string path(const std::string& relative) const { return t.home + "/" + relative; }
    QString key(const std::string& relative) const { return ExploreRules::rowKey(path(relative)); }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const auto& f : model.listed())
            out.push_back(f.path.starts_with(t.home + "/") ? f.path.substr(t.home.size() + 1) : "(outside)");
        return out;
    }
    bool picked(const std::string& relative) {
        return testing::waitFor([&] { return model.picks().contains(path(relative)); });
    }
    bool idle() {
        return testing::waitFor([&] { return !model.busy(); });
    }
    void rescan() {
        t.clockSeconds += 10;
        t.scan({});
        QVERIFY(postedCallsHandled());
        model.applyPendingRefresh();
    }

    TestSession t;
    ScriptedLookups script;
    LastOpened lastOpened{script.lookup()};
    RecentlyMoved moved;
    LargeFilesModel model;
};

}  // namespace

class LargeFilesTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheScansLargestFiles() {
        Fixture f;
        QVERIFY(f.model.hasExtras());
        // Over 1 GB, by size; nothing in the Trash.
        QCOMPARE(f.listed(),
                 (std::vector<std::string>{"(outside)", "Movies/holiday.mkv", "Movies/wedding.mov",
                                           "Downloads/old-film.mp4", "Downloads/setup.deb", "Movies/link.mkv"}));
        f.model.setKindIndex(2);  // installers
        f.model.setThresholdIndex(2);
        QCOMPARE(f.listed(), (std::vector<std::string>{"Downloads/setup.deb"}));
        f.model.setKindIndex(3);  // archives
        QCOMPARE(f.listed(), (std::vector<std::string>{"Backups/photos.zip"}));
        QCOMPARE(f.model.rows()->value(0, LargeFileRows::location).toString(), QString("Backups"));
        QCOMPARE(f.model.rows()->value(0, LargeFileRows::kind).toString(), QString("archive"));
        f.model.setThresholdIndex(0);
        QCOMPARE(f.model.rows()->count(), 0);
        QCOMPARE(f.model.summaryText(), "0 files over 1 GB \u00B7 " + formatBytes(0) + " total");
        QCOMPARE(f.model.emptyTitle(), QString("No archives over 1 GB"));
        // No file listed: keys pass on.
        QVERIFY(!f.model.listKey(LargeFilesModel::KeyDown));
        QVERIFY(!f.model.listKey(LargeFilesModel::KeyReturn));
        QVERIFY(!f.model.listKey(LargeFilesModel::KeySpace));
    }

    // 60 files: answers reach the rows 25 at a time, the order by last use changes once, at the
    // end; sorting asks nothing again, a new filter asks only about files not answered yet.
    void looksUpLastOpenedInBatches() {
        TestSession t;
        t.extras.tree = SizeNode{t.home, 100 * GB, {}};
        ScriptedLookups script;
        for (int i = 0; i < 60; ++i) {
            const std::string p = t.home + "/f" + std::to_string(100 + i) + ".mkv";
            t.extras.topFiles.push_back(BigFile{p, 2 * GB + i, {}, FileKind::video});
            // The smallest files were opened first.
            script.state->answers[p] = Use::openedAt(Date::fromUnix(1'700'000'000 + i * 1000));
        }
        for (int i = 0; i < 5; ++i)
            t.extras.topFiles.push_back(BigFile{t.home + "/small" + std::to_string(i), 200 * MB, {}, FileKind::video});
        t.scan({});
        LastOpened lastOpened{script.lookup()};
        RecentlyMoved moved;
        LargeFilesModel model;
        model.setServices(&moved, &lastOpened);
        std::vector<std::pair<std::size_t, std::size_t>> seen;  // use, sortUse at each change
        connect(&model, &LargeFilesModel::listChanged, &model,
                [&] { seen.emplace_back(model.use().size(), model.sortUse().size()); });
        model.setSession(t.session.get());
        model.setSortIndex(1);
        QVERIFY(testing::waitFor([&] { return model.sortUse().size() == 60; }));
        std::set<std::size_t> uses;
        for (const auto& [use, sortUse] : seen) {
            uses.insert(use);
            QVERIFY(sortUse == 0 || (sortUse == 60 && use == 60));
        }
        QCOMPARE(uses, (std::set<std::size_t>{0, 25, 50, 60}));
        // By last use once the pass is done: earliest first.
        QCOMPARE(model.listed().front().path, t.home + "/f100.mkv");
        QVERIFY(model.summaryText().endsWith(" total \u00B7 60 not opened in a year"));

        model.setSortIndex(0);
        model.setSortIndex(1);
        QTest::qWait(50);  // a span in which nothing more is asked
        QCOMPARE(script.total(), 60);
        model.setThresholdIndex(2);
        QTRY_COMPARE(script.total(), 65);
        QTRY_COMPARE(model.sortUse().size(), std::size_t(65));
        for (const auto& [p, n] : script.asked()) QCOMPARE(n, 1);

        // A finished scan: every date is asked again, the old ones shown until the answers come.
        t.clockSeconds += 10;
        t.scan({});
        QTRY_COMPARE(script.total(), 130);
        QCOMPARE(model.rows()->value(0, LargeFileRows::useLook).toString(), QString("plain"));
    }

    // Leaving the screen mid-pass: the answers under way are dropped with the model, and nothing
    // more is asked.
    void aModelGoneMidPassDropsItsAnswers() {
        TestSession t;
        t.extras.tree = SizeNode{t.home, 100 * GB, {}};
        for (int i = 0; i < 40; ++i)
            t.extras.topFiles.push_back(BigFile{t.home + "/f" + std::to_string(i), 2 * GB, {}, FileKind::video});
        t.scan({});
        ScriptedLookups script;
        script.state->holdAt = 10;
        LastOpened lastOpened{script.lookup()};
        RecentlyMoved moved;
        auto model = std::make_unique<LargeFilesModel>();
        model->setServices(&moved, &lastOpened);
        model->setSession(t.session.get());
        QVERIFY(testing::waitFor([&] { return script.state->held.try_acquire(); }));
        model.reset();
        script.state->release.release();
        QTRY_COMPARE(script.total(), 25);  // the batch under way ends
        QTest::qWait(100);                 // a span in which no other batch may start
        QCOMPARE(script.total(), 25);      // and no other starts
    }

    void ticksAreCheckedByTheGate() {
        Fixture f;
        // Refused by the gate before any check: no tick, nothing recorded.
        QVERIFY(!f.model.rows()->value(0, LargeFileRows::refusal).toString().isEmpty());
        QVERIFY(f.model.rows()->value(0, LargeFileRows::help).toString().startsWith("Quillmoor won't move this: "));
        f.model.toggle(ExploreRules::rowKey(outside(f.t)));
        QVERIFY(f.model.checked().empty());
        QVERIFY(f.model.problems().empty());

        // Ticked, checked, ready.
        f.model.toggle(f.key("Movies/holiday.mkv"));
        f.model.toggle(f.key("Movies/wedding.mov"));
        QVERIFY(!f.model.movable());  // still checking
        QVERIFY(f.picked("Movies/holiday.mkv") && f.picked("Movies/wedding.mov"));
        QVERIFY(f.model.movable());
        QCOMPARE(f.model.selectionText(), "2 selected \u00B7 " + formatBytes(9 * GB));
        QCOMPARE(f.model.moveText(), "Move " + formatBytes(9 * GB) + " to Trash\u2026");

        // Unticked while checking: the late answer is dropped.
        f.model.toggle(f.key("Downloads/old-film.mp4"));
        f.model.toggle(f.key("Downloads/old-film.mp4"));
        QVERIFY(settled(f.t.session->pickQueue()));
        QVERIFY(!f.model.checked().contains(f.path("Downloads/old-film.mp4")));
        QVERIFY(!f.model.picks().contains(f.path("Downloads/old-film.mp4")));

        // Refused by the check: unticked, with the reason on the row.
        f.model.toggle(f.key("Movies/link.mkv"));
        QTRY_VERIFY(f.model.problems().contains(f.path("Movies/link.mkv")));
        QVERIFY(!f.model.checked().contains(f.path("Movies/link.mkv")));
        const int link = f.model.rows()->indexOf(f.key("Movies/link.mkv"));
        QVERIFY(!f.model.rows()->value(link, LargeFileRows::problem).toString().isEmpty());

        // Vanished since the scan: the row goes.
        fs::remove(f.path("Downloads/setup.deb"));
        f.model.toggle(f.key("Downloads/setup.deb"));
        QTRY_VERIFY(f.moved.contains(f.path("Downloads/setup.deb")));
        f.model.applyPendingRefresh();
        QCOMPARE(f.model.rows()->indexOf(f.key("Downloads/setup.deb")), -1);

        // A ticked file hidden by a filter stays ticked but leaves the selection.
        f.model.setKindIndex(2);
        QCOMPARE(f.model.selectionText(), QString("None selected"));
        QVERIFY(!f.model.movable());
        f.model.setKindIndex(0);
        QVERIFY(f.model.movable());

        // A rescan that finds a ticked file changed unticks it, and clears the problems.
        auto& wedding = f.t.extras.topFiles[1];
        wedding.bytes += 1;
        f.rescan();
        QVERIFY(!f.model.checked().contains(f.path("Movies/wedding.mov")));
        QVERIFY(f.model.checked().contains(f.path("Movies/holiday.mkv")));
        QVERIFY(f.model.problems().empty());
    }

    // A file whose folder was locked after the scan is out of reach, not gone: its tick is refused
    // for that cause, and the row stays with its bytes.
    void aFileOutOfReachStaysWithItsReason() {
        // Root goes through every folder: as root the case runs in a copy of this program as nobody.
        if (const auto status = test::rerunAsNobody({QTest::currentTestFunction()})) {
            QCOMPARE(*status, 0);
            return;
        }
        if (::geteuid() == 0) QUILLMOOR_QSKIP_OUTSIDE_CI("root reads every folder, and there is no user nobody");
        Fixture f;
        f.model.setThresholdIndex(2);  // over 100 MB
        const std::string clip = f.path("Clips/short.webm");
        // The count and the total, whatever the last-opened answers add after them.
        const auto figures = [&] { return f.model.summaryText().section(QStringLiteral(" total"), 0, 0); };
        const QString before = figures();
        const std::string folder = f.path("Clips");
        QVERIFY(::chmod(folder.c_str(), 0) == 0);
        const auto unlock = qScopeGuard([&] { ::chmod(folder.c_str(), 0700); });

        f.model.toggle(f.key("Clips/short.webm"));
        QTRY_VERIFY(!f.model.checked().contains(clip));
        QVERIFY(!f.moved.contains(clip));
        const auto problem = f.model.problems().find(clip);
        QVERIFY(problem != f.model.problems().end());
        QCOMPARE(problem->second, std::string("The folder holding it can't be opened"));
        f.model.applyPendingRefresh();
        const int row = f.model.rows()->indexOf(f.key("Clips/short.webm"));
        QVERIFY(row >= 0);
        QCOMPARE(f.model.rows()->value(row, LargeFileRows::problem).toString(),
                 QStringLiteral("The folder holding it can't be opened"));
        QCOMPARE(figures(), before);
        QVERIFY(std::ranges::count(f.listed(), std::string("Clips/short.webm")) == 1);
        QVERIFY(!f.model.movable());
    }

    // Move, rescan (the file is gone from it), undo: listed again; move and undo once more before
    // the next scan: listed once.
    void movesToTheTrashAndUndoesAcrossRescans() {
        Fixture f;
        const std::string film = f.path("Movies/wedding.mov");
        const BigFile filmOnDisk{film, 4 * GB, Date::fromUnix(1'700'000'000), FileKind::video};
        const auto filmScanned = [&](bool found) {
            std::erase_if(f.t.extras.topFiles, [&](const BigFile& b) { return b.path == film; });
            if (found) f.t.extras.topFiles.push_back(filmOnDisk);
        };
        f.model.toggle(f.key("Movies/wedding.mov"));
        QVERIFY(f.picked("Movies/wedding.mov"));
        filmScanned(false);  // what the move's own rescan finds, whenever it lands
        f.model.requestMove();
        QVERIFY(f.model.pick()->confirming());
        QCOMPARE(f.model.pick()->confirm()->count(), 1);
        f.model.pick()->move();
        QVERIFY(f.model.busy());
        QVERIFY(f.idle());
        QVERIFY(!fs::exists(film));
        QVERIFY(f.model.checked().empty() && !f.model.notice());
        f.model.applyPendingRefresh();
        QCOMPARE(f.model.rows()->indexOf(f.key("Movies/wedding.mov")), -1);
        QCOMPARE(f.model.pick()->state(), QString("pick"));

        // Leaving the screen and coming back: still hidden.
        {
            LargeFilesModel again;
            again.setServices(&f.moved, &f.lastOpened);
            again.setHomeTrash(f.t.trash.homeFolder());
            again.setSession(f.t.session.get());
            QCOMPARE(again.rows()->indexOf(f.key("Movies/wedding.mov")), -1);
        }

        // A scan after the move finds no film. The rescan that follows each undo reports only when
        // the test says, so the screen is seen while the newest scan shown still lacks the film.
        f.rescan();
        f.t.holdScans = true;
        f.model.pick()->undo();
        QVERIFY(f.idle());
        QVERIFY(fs::exists(film));
        f.model.applyPendingRefresh();
        const auto count = [&] {
            return int(std::count_if(f.model.listed().begin(), f.model.listed().end(),
                                     [&](const BigFile& b) { return b.path == film; }));
        };
        QCOMPARE(count(), 1);
        // The undo's rescan finds the film back: listed once, from the scan.
        filmScanned(true);
        f.t.holdScans = false;
        f.t.releaseScans();
        QTRY_VERIFY(f.moved.returned().empty());
        f.model.applyPendingRefresh();
        QCOMPARE(count(), 1);

        filmScanned(false);  // what the move's own rescan finds
        f.model.toggle(f.key("Movies/wedding.mov"));
        QVERIFY(f.picked("Movies/wedding.mov"));
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        f.model.applyPendingRefresh();
        QCOMPARE(count(), 0);
        f.t.holdScans = true;
        f.model.pick()->undo();
        QVERIFY(f.idle());
        f.model.applyPendingRefresh();
        QCOMPARE(count(), 1);
        QCOMPARE(f.moved.returned().size(), std::size_t(1));
        QVERIFY(std::holds_alternative<PickNotice::Restored>(f.model.notice()->value));

        // A scan that started after the undo shows the disk as it is.
        filmScanned(true);
        f.t.holdScans = false;
        f.t.releaseScans();
        f.rescan();
        QTRY_VERIFY(f.moved.returned().empty());
        f.model.applyPendingRefresh();
        QCOMPARE(count(), 1);

        f.model.pick()->dismiss();
        QCOMPARE(f.model.pick()->state(), QString());
    }

    void partialAndTotalMoveFailures() {
        Fixture f;
        f.model.toggle(f.key("Movies/holiday.mkv"));
        f.model.toggle(f.key("Movies/wedding.mov"));
        QVERIFY(f.picked("Movies/holiday.mkv") && f.picked("Movies/wedding.mov"));
        // Gone since its check: the cleaner can't take it.
        fs::remove(f.path("Movies/wedding.mov"));
        f.t.holdScans = true;  // the rescan after the move would report the film that moved
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        const auto& partial = std::get<PickNotice::Refused>(f.model.notice()->value);
        QVERIFY(partial.movedAny);
        QVERIFY(partial.failures.contains(f.path("Movies/wedding.mov")));
        QVERIFY(f.model.checked().empty());
        f.model.applyPendingRefresh();
        QVERIFY(f.model.rows()->indexOf(f.key("Movies/wedding.mov")) >= 0);  // still listed
        QCOMPARE(f.model.rows()->indexOf(f.key("Movies/holiday.mkv")), -1);

        f.model.toggle(f.key("Downloads/old-film.mp4"));
        QVERIFY(f.picked("Downloads/old-film.mp4"));
        fs::remove(f.path("Downloads/old-film.mp4"));
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        QVERIFY(!std::get<PickNotice::Refused>(f.model.notice()->value).movedAny);
        QVERIFY(f.model.pick()->outcome()->text().size() > 0);
    }

    void keysAndPreview() {
        Fixture f;
        QVERIFY(!f.model.hasTarget());
        QVERIFY(f.model.listKey(LargeFilesModel::KeyUp));  // no cursor: the last row
        QCOMPARE(f.model.cursor(), f.key("Movies/link.mkv"));
        QVERIFY(f.model.listKey(LargeFilesModel::KeyDown));  // the end: stays
        QCOMPARE(f.model.cursor(), f.key("Movies/link.mkv"));
        QVERIFY(f.model.listKey(LargeFilesModel::KeyUp));
        QCOMPARE(f.model.cursor(), f.key("Downloads/setup.deb"));
        // The cursor is a target only while the list has focus; the hovered row otherwise.
        QVERIFY(!f.model.hasTarget());
        f.model.hoverRow(f.key("Movies/holiday.mkv"), true);
        f.model.hoverRow(f.key("Movies/wedding.mov"), true);
        f.model.hoverRow(f.key("Movies/holiday.mkv"), false);  // left after the next was entered
        QCOMPARE(f.model.targets(), (std::vector<std::string>{f.path("Movies/wedding.mov")}));
        f.model.setListFocused(true);
        QCOMPARE(f.model.targets(), (std::vector<std::string>{f.path("Downloads/setup.deb")}));

        // Space previews the targets and closes the preview.
        QVERIFY(f.model.listKey(LargeFilesModel::KeySpace));
        QVERIFY(f.model.preview() == f.path("Downloads/setup.deb"));
        QVERIFY(f.model.listKey(LargeFilesModel::KeySpace));
        QVERIFY(!f.model.preview());

        // Return ticks the cursor's file, held down it ticks and unticks.
        QVERIFY(f.model.listKey(LargeFilesModel::KeyReturn));
        QVERIFY(f.model.checked().contains(f.path("Downloads/setup.deb")));
        QVERIFY(f.model.listKey(LargeFilesModel::KeyReturn));
        QVERIFY(f.model.checked().empty());
        // The cursor's file hidden by a filter: Return passes on, Down starts again at the top.
        f.model.setKindIndex(1);
        QVERIFY(!f.model.listKey(LargeFilesModel::KeyReturn));
        QVERIFY(f.model.listKey(LargeFilesModel::KeyDown));
        QCOMPARE(f.model.cursor(), f.key("Movies/holiday.mkv"));
    }

    // Reveal with files ticked selects every one of them in one file-manager window: one request.
    void revealShowsEveryTickedFileInOneRequest() {
        Fixture f;
        RecordingFileManager files;
        f.model.setFileManager(&files);
        const std::vector<std::string> ticked{"Downloads/old-film.mp4", "Movies/holiday.mkv", "Movies/wedding.mov"};
        for (const auto& relative : ticked) f.model.toggle(f.key(relative));
        for (const auto& relative : ticked) QVERIFY(f.picked(relative));
        f.model.revealTargets();
        QTRY_COMPARE(files.requests.size(), std::size_t(1));
        auto asked = files.requests.front();
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, (std::vector<std::string>{f.path(ticked[0]), f.path(ticked[1]), f.path(ticked[2])}));
    }

    // Tab reaches every control the screen shows enabled: Preview and Reveal act on the list's
    // cursor, and stay within reach as the focus goes on to them; with a file ticked, Move to
    // Trash too.
    void tabReachesEveryControl() {
        TestSession t;
        sampleHome(t);
        ScriptedLookups script;
        QmlHarness h;
        LargeFilesModel* model = nullptr;
        openScreen(h, t, script, {900, 600}, model);
        QVERIFY(model);
        QTRY_VERIFY(model->rows()->count() > 0);
        auto* list = h.item("largeFilesList");
        QVERIFY(list);
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        list->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(model->hasTarget());
        QVERIFY(h.item("quickLookButton")->isEnabled() && h.item("revealButton")->isEnabled());
        QStringList missed = missedByTab(h.view());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        model->toggle(ExploreRules::rowKey(t.home + "/Movies/wedding.mov"));
        QTRY_VERIFY(model->movable());
        list->forceActiveFocus(Qt::TabFocusReason);
        missed = missedByTab(h.view());
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("ticked: ") + missed.join(QStringLiteral(", "))));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // By keyboard: the Menu key and Shift+F10 open the cursor row's menu at that row.
    void theCursorRowsMenuOpensByKeys() {
        TestSession t;
        sampleHome(t);
        ScriptedLookups script;
        QmlHarness h;
        LargeFilesModel* model = nullptr;
        openScreen(h, t, script, {900, 600}, model);
        QVERIFY(model);
        QTRY_VERIFY(model->rows()->count() > 0);
        const QString key = ExploreRules::rowKey(t.home + "/Movies/wedding.mov");
        model->setCursor(key);
        const auto row = [&]() -> QQuickItem* {
            for (QQuickItem* line : h.items(h.root(), "rowLine"))
                if (line->parentItem()->property("key").toString() == key) return line->parentItem();
            return nullptr;
        };
        testing::checkRowMenuByKeys(h, h.item("largeFilesList"), row, {"Preview", "Reveal in Files"});
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The move sheet is heard whole as it opens (its title, then that it can be undone and how
    // much moves), on Move to Trash, the default. The keyboard stays on the screen around it:
    // cancelled, it is back on the Move button that opened it; moved (the button now has nothing
    // to move), on the list. Tab goes on from there instead of starting over from the window.
    void theKeyboardStaysAfterTheSheet() {
        TestSession t;
        sampleHome(t);
        ScriptedLookups script;
        QmlHarness h;
        LargeFilesModel* model = nullptr;
        openScreen(h, t, script, {900, 600}, model);
        QVERIFY(model);
        QTRY_VERIFY(model->rows()->count() > 0);
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        auto* list = h.item("largeFilesList");
        auto* moveButton = h.item("moveButton");
        auto* sheet = h.root()->findChild<QObject*>("largeFilesConfirm");
        QVERIFY(list && moveButton && sheet);
        model->toggle(ExploreRules::rowKey(t.home + "/Movies/wedding.mov"));
        QTRY_VERIFY(model->movable());
        const auto focused = [&] { return h.view().activeFocusItem(); };

        for (const bool moves : {false, true}) {
            moveButton->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&h.view(), Qt::Key_Space);
            QTRY_VERIFY(sheet->property("opened").toBool());
            QCOMPARE(
                testing::heardPopup(sheet),
                testing::dialogHeard(QStringLiteral("Move 1 file to the Trash?"),
                                     QStringLiteral("You can undo for 7 days. Total %1.").arg(formatBytes(4 * GB))));
            QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Move to Trash", true}));
            QTest::keyClick(&h.view(), moves ? Qt::Key_Return : Qt::Key_Escape);
            QTRY_VERIFY(!sheet->property("visible").toBool());
            if (moves) {
                QTRY_VERIFY(!model->busy() && !model->movable());
                QTRY_VERIFY(list->hasActiveFocus());
            } else {
                QCOMPARE(focused(), moveButton);
            }
            QTest::keyClick(&h.view(), Qt::Key_Tab);
            QVERIFY(focused() && focused() != h.root());
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A file ticked with the pointer and moved: its row goes, and with it what Preview and Reveal
    // had to act on (the cursor and the pointer were on that row), so both are off. It is the
    // last row: no other row slides up under the pointer and takes the hover.
    void previewAndRevealNeverActOnAMovedFile() {
        TestSession t;
        sampleHome(t);
        ScriptedLookups script;
        QmlHarness h;
        LargeFilesModel* model = nullptr;
        openScreen(h, t, script, {900, 600}, model);
        QVERIFY(model);
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        model->setThresholdIndex(2);  // over 100 MB: the clip is the smallest file listed
        const std::string filmPath = t.home + "/Clips/short.webm";
        const QString film = ExploreRules::rowKey(filmPath);
        QTRY_COMPARE(model->rows()->indexOf(film), model->rows()->count() - 1);
        // The film's box, in its row as the list has laid it out.
        const auto filmTick = [&]() -> QQuickItem* {
            h.view().grabWindow();
            for (int i = 0; i < model->rows()->count(); ++i) {
                for (QQuickItem* box :
                     QmlHarness::findAllNow(h.root(), ("tick-" + QByteArray::number(i)).constData())) {
                    QQuickItem* row = box;
                    while (row && !row->property("key").isValid()) row = row->parentItem();
                    if (row && row->isVisible() && row->property("key").toString() == film) return box;
                }
            }
            return nullptr;
        };
        QQuickItem* tick = nullptr;
        QTRY_VERIFY((tick = filmTick()));
        const QPoint at = tick->mapToScene(QPointF(tick->width() / 2, tick->height() / 2)).toPoint();
        QTest::mouseMove(&h.view(), at);
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(model->movable());
        QCOMPARE(model->cursor(), film);
        QTRY_COMPARE(model->hovered(), film);
        auto* preview = h.item("quickLookButton");
        auto* reveal = h.item("revealButton");
        QVERIFY(preview && reveal && preview->isEnabled() && reveal->isEnabled());

        std::erase_if(t.extras.topFiles, [&](const BigFile& b) { return b.path == filmPath; });
        model->requestMove();
        QTRY_VERIFY(model->pick()->confirming());
        model->pick()->move();
        QTRY_VERIFY(!model->busy() && model->rows()->indexOf(film) == -1);
        QCOMPARE(model->selectionText(), QStringLiteral("None selected"));
        // The pointer has not moved; what lies under it now is the list's empty end.
        QTest::mouseMove(&h.view(), at);
        QVERIFY(model->targets().empty());
        QVERIFY(!preview->isEnabled() && !reveal->isEnabled());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The footer's buttons keep their places whatever the move button's figure, at the window's
    // smallest: a click aimed at Preview or Reveal after a tick never lands on Move.
    void theFooterButtonsStayPutAsTicksChange() {
        TestSession t;
        sampleHome(t);
        t.extras.topFiles.push_back(file(t, "Backups/disk.img", 987'650 * MB, FileKind::other));
        t.scan({});
        ScriptedLookups script;
        QmlHarness h;
        LargeFilesModel* model = nullptr;
        openScreen(h, t, script, {687, 555}, model);
        QVERIFY(model);
        QTRY_VERIFY(model->rows()->count() > 0);
        const auto places = [&] {
            QList<QRectF> out;
            for (const char* name : {"quickLookButton", "revealButton", "moveButton"}) out << h.placeOf(name);
            return out;
        };
        const QList<QRectF> before = places();
        QCOMPARE(model->moveText(), QStringLiteral("Move to Trash\u2026"));
        const struct {
            const char* tick;
            QString moveText;
        } steps[] = {
            {"Movies/wedding.mov", QStringLiteral("Move 4 GB to Trash\u2026")},
            {"Downloads/old-film.mp4", QStringLiteral("Move 7 GB to Trash\u2026")},
            {"Backups/disk.img", QStringLiteral("Move 994.65 GB to Trash\u2026")},
        };
        for (const auto& step : steps) {
            model->toggle(ExploreRules::rowKey(t.home + "/" + step.tick));
            QTRY_COMPARE(model->moveText(), step.moveText);
            QCOMPARE(h.item("moveButton")->property("text").toString(), step.moveText);
            QCOMPARE(places(), before);
        }
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("largefiles", "footer-widest");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    void theScreenInLightAndDark() {
        TestSession t;
        sampleHome(t);
        // Dates as a real home would have them: one film a year untouched, one never opened.
        ScriptedLookups script;
        const Date now = Date::now();
        script.state->answers[t.home + "/Movies/holiday.mkv"] = Use::openedAt(now.adding(-400 * 86'400.0));
        script.state->answers[t.home + "/Movies/wedding.mov"] = Use::openedAt(now.adding(-3 * 86'400.0));
        script.state->answers[t.home + "/Downloads/old-film.mp4"] = Use::neverOpened();
        script.state->answers[t.home + "/Downloads/setup.deb"] = Use::notRecorded();
        script.state->answers[t.home + "/Movies/link.mkv"] = Use::gone();
        QmlHarness h;
        LargeFilesModel* model = nullptr;
        openScreen(h, t, script, {900, 600}, model);
        QVERIFY(model);
        QTRY_COMPARE(model->sortUse().size(), model->listed().size());

        // A click on a row ticks it once, and focuses the list.
        auto* list = h.item("largeFilesList");
        QVERIFY(list);
        // The list makes its rows at a later frame than the model has them.
        QVERIFY(h.item("columnHeader"));
        const QList<QQuickItem*> lines = h.items(list, "rowLine");
        h.view().grabWindow();  // a frame lays out what changed
        // The rows' highlight stays in the card; the names start where the header's do.
        const QRectF card = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (auto* highlight : QmlHarness::findAllNow(list, "rowHighlight")) {
            const QRectF r = highlight->mapRectToScene(QRectF(0, 0, highlight->width(), highlight->height()));
            QVERIFY(r.left() > card.left() && r.right() < card.right());
        }
        auto* header = h.item("columnHeader");
        auto* line = lines.first();
        QCOMPARE(header->mapToScene({0, 0}).x(), line->mapToScene({0, 0}).x());
        // Each picture is taken once what it shows has come: rows whose last-opened cells no
        // longer show the "checking" placeholder, the sheet, the outcome, the empty list.
        const auto answered = [rows = model->rows()] {
            for (int i = 0; i < rows->count(); ++i)
                if (rows->value(i, LargeFileRows::useLook).toString() == QLatin1String("checking")) return false;
            return rows->count() > 0;
        };
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            model->setThresholdIndex(0);
            model->setKindIndex(0);
            model->setSortIndex(0);
            QTRY_VERIFY(answered());
            h.shoot("largefiles", "list");

            auto* tick = h.item("tick-1");
            QVERIFY(tick);
            QTest::mouseClick(&h.view(), Qt::LeftButton, {},
                              tick->mapToScene(QPointF(tick->width() / 2, tick->height() / 2)).toPoint());
            QTRY_VERIFY(model->checked().size() == 1);
            QTRY_VERIFY(model->movable());
            QVERIFY(list->hasActiveFocus());
            model->setSortIndex(1);
            QTRY_VERIFY(answered());
            h.shoot("largefiles", "ticked");

            model->requestMove();
            QTRY_VERIFY(model->pick()->confirming());
            h.shoot("largefiles", "confirm");
            model->pick()->move();
            QTRY_VERIFY(!model->busy());
            QTRY_COMPARE(model->pick()->state(), QStringLiteral("pick"));
            h.shoot("largefiles", "outcome");
            model->pick()->undo();
            QTRY_VERIFY(!model->busy());

            model->setKindIndex(3);
            QTRY_COMPARE(model->rows()->count(), 0);
            h.shoot("largefiles", "empty");
            model->setThresholdIndex(2);
            model->setKindIndex(2);
            QTRY_VERIFY(answered());
            h.shoot("largefiles", "filter");
            model->pick()->dismiss();
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(LargeFilesTest)
#include "large_files_test.moc"
