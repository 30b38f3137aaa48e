// SPDX-License-Identifier: GPL-3.0-or-later
// The explore screen over a real session on a temporary home: the map and its list, zoom by
// mouse, keys and breadcrumb, hover, ticks checked by the gate, moving to the Trash and undo, the
// whole disk, and the screen itself in light and dark.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <semaphore>

#include "app/components/disk/ring_chart.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/text/formatters.h"
#include "app/components/text/shown_name.h"
#include "app/views/explore/explore_model.h"
#include "app/views/explore/explore_rules.h"
#include "app/views/explore/walked_trees.h"
#include "qml_harness.h"
#include "recording_file_manager.h"
#include "row_menu_keys.h"
#include "settled.h"
#include "support/path_text.h"
#include "tab_chain.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MB = 1'000'000;

// A home on disk and the size tree a scan would report for it.
struct Home {
    explicit Home(TestSession& session) : t(session) {}
    TestSession& t;

    SizeNode file(const std::string& relative, std::int64_t bytes) {
        const std::string path = t.home + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return SizeNode{path, bytes, {}};
    }
    SizeNode folder(const std::string& relative, std::vector<SizeNode> children) {
        const std::string path = t.home + "/" + relative;
        fs::create_directories(path);
        std::int64_t bytes = 0;
        for (const auto& c : children) bytes += c.bytes;
        return SizeNode{path, bytes, std::move(children)};
    }
};

// Projects (600 MB: Work 400 MB with old/, notes, plan), vm-images 200 MB, Library 10 MB (a folder
// the gate protects), project (a Git repository, 10 MB), repofile (a ".git" file, 5 MB), .cache
// 30 MB, a 100 kB file too small for an arc of its own, and a link (which the gate refuses).
// `more` adds folders to the top and files to the scan's large files; `own` bytes of the home lie
// in no listed item (its own small files).
void sampleHome(TestSession& t, const std::function<void(Home&, std::vector<SizeNode>&)>& more = {},
                std::int64_t own = 0) {
    Home h(t);
    std::vector<SizeNode> top{
        h.folder("Projects", {h.folder("Projects/Work",
                                       {h.file("Projects/Work/report.pdf", 300 * MB),
                                        h.folder("Projects/Work/old", {h.file("Projects/Work/old/a.bin", 100 * MB)})}),
                              h.file("Projects/notes.txt", 50 * MB), h.file("Projects/plan.txt", 150 * MB)}),
        h.folder("vm-images", {h.folder("vm-images/disks", {h.file("vm-images/disks/c.bin", 200 * MB)})}),
        h.folder("Library", {h.file("Library/prefs", 10 * MB)}),
        h.folder(".cache", {h.file(".cache/thumbs.bin", 30 * MB)}),
        h.folder("project", {h.file("project/src.c", 10 * MB)}),
        h.folder("repofile", {h.file("repofile/x", 5 * MB)}),
        h.file("small.txt", 100'000),
    };
    fs::create_directories(t.home + "/project/.git");
    h.file("repofile/.git", 1);
    fs::create_symlink(t.home + "/Projects", t.home + "/link");
    top.push_back(SizeNode{t.home + "/link", 20 * MB, {}});
    if (more) more(h, top);
    std::int64_t bytes = own;
    for (const auto& c : top) bytes += c.bytes;
    t.extras.tree = SizeNode{t.home, bytes, std::move(top)};
    t.scan({});
}

struct Fixture {
    // `more` adds to the sample home as sampleHome's does.
    explicit Fixture(const std::function<void(Home&, std::vector<SizeNode>&)>& more = {}, std::int64_t own = 0) {
        sampleHome(t, more, own);
        model.setStores(&walked, &moved);
        model.setFileManager(&files);
        model.setSession(t.session.get());
    }
    QString key(const std::string& relative) const { return ExploreRules::rowKey(t.home + "/" + relative); }
    QStringList rowKeys() {
        QStringList keys;
        for (int i = 0; i < model.rows()->count(); ++i) keys << model.rows()->key(i);
        return keys;
    }
    int arcOf(const std::string& relative) {
        const auto& s = model.segments();
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i].path == t.home + "/" + relative) return int(i);
        return -1;
    }
    QVariant role(const std::string& relative, ExploreRows::Value v) {
        const int i = model.rows()->indexOf(key(relative));
        return i < 0 ? QVariant() : model.rows()->value(i, v);
    }
    bool picked(const std::string& relative) {
        return testing::waitFor([&] { return model.picks().contains(t.home + "/" + relative); });
    }
    void zoomed() {
        QVERIFY(postedCallsHandled());
        model.applyPendingRefresh();
    }
    bool idle() {
        return testing::waitFor([&] { return !model.busy(); });
    }

    TestSession t;
    WalkedTrees walked;
    RecentlyMoved moved;
    RecordingFileManager files;
    ExploreModel model;
};

// The screen at 900 × 640 on the session, given access, its first pass settled; `model` stays
// null when the screen did not load.
void openScreen(QmlHarness& h, TestSession& t, ExploreModel*& model) {
    QVERIFY2(h.load(QStringLiteral("ExploreScreen { width: 900; height: 640 }")), qPrintable(h.warnings().join('\n')));
    model = h.root()->property("model").value<ExploreModel*>();
    QVERIFY(model);
    h.root()->setProperty("hasAccess", true);
    h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
    model->applyPendingRefresh();
}

// The screen's row for `path`, as drawn.
QQuickItem* rowItem(QmlHarness& h, const std::string& path) {
    return h.items(h.root(), qPrintable("row-" + ExploreRules::rowKey(path))).value(0);
}

std::map<std::string, QRgb> arcColours(ExploreModel& model) {
    std::map<std::string, QRgb> colours;
    const auto& s = model.segments();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].path) colours[*s[i].path] = model.chart()->colors()[i].rgb();
    return colours;
}

// Every row's swatch is its ring-0 arc's colour, or the plain grey of what has none.
bool swatchesFollowTheChart(ExploreModel& model) {
    for (int i = 0; i < model.rows()->count(); ++i) {
        const auto arc = ExploreRules::ringZeroIndex(model.segments(), model.rows()->path(i));
        const QColor want = arc ? model.chart()->colors()[std::size_t(*arc)] : model.restSwatch();
        if (model.rows()->value(i, ExploreRows::swatch).value<QColor>() != want) return false;
    }
    return true;
}

}  // namespace

class ExploreTest : public QObject {
    Q_OBJECT

private slots:
    void mapsTheHomeFolder() {
        Fixture f;
        QVERIFY(f.model.hasTree());
        QCOMPARE(f.rowKeys(), (QStringList{f.key("Projects"), f.key("vm-images"), f.key(".cache"), f.key("link"),
                                           f.key("Library"), f.key("project"), f.key("repofile"), f.key("small.txt")}));
        QVERIFY(f.model.atRoot());
        QCOMPARE(f.model.centreCaption(), QString("your home folder"));
        QCOMPARE(f.model.centreHelp(), QString());
        QCOMPARE(f.model.hoverLead(), QString("Click a ring to zoom in"));
        QCOMPARE(f.model.crumbs()->count(), 1);
        // The small file has a row and no arc: the chart's "Other" holds it, and the list has no
        // last row, since every byte of the home is in a row.
        QVERIFY(!f.model.hasRest());
        QCOMPARE(f.model.restBytes(), std::int64_t(0));
        QVERIFY(!f.model.loading());
        // Documents' ring-1 children follow the ring-0 arcs; the small file has no arc and a grey swatch.
        QCOMPARE(f.arcOf("small.txt"), -1);
        QVERIFY(f.arcOf("Projects/Work") > f.arcOf("repofile"));
        QCOMPARE(f.role("small.txt", ExploreRows::swatch).value<QColor>(), f.model.restSwatch());
        QCOMPARE(f.role("Projects", ExploreRows::swatch).value<QColor>(),
                 f.model.chart()->colors()[std::size_t(f.arcOf("Projects"))]);
        QCOMPARE(f.role(".cache", ExploreRows::note).toString(), QString("hidden \u00B7 caches"));
        // The gate protects Library: no tick box, and the reason in the help tag.
        QVERIFY(!f.role("Library", ExploreRows::canTick).toBool());
        QCOMPARE(f.role("Library", ExploreRows::refusal).toString(), QString("Protected location"));
        QCOMPARE(f.role("Library", ExploreRows::help).toString(),
                 QString("Click to zoom in. Quillmoor won't move this: Protected location."));
        QCOMPARE(f.model.chart()->items()->count(), int(f.model.segments().size()));
        // Only the small file's bytes fall outside every arc, within ring 0's remainder.
        QVERIFY(!f.model.segments()[std::size_t(f.arcOf("Projects"))].parent);
        QCOMPARE(f.model.statusText(), QString("Tick items to move them to the Trash"));
        QVERIFY(f.model.canReveal());
    }

    void zoomsByMouseKeysAndBreadcrumb() {
        Fixture f;
        f.model.tapChart(false, f.arcOf("Projects"));
        QCOMPARE(f.model.zoomedPath(), std::string());  // not before the event is over
        f.zoomed();
        QCOMPARE(f.model.zoomedPath(), f.t.home + "/Projects");
        QCOMPARE(f.model.centreCaption(), QString("Projects"));
        QCOMPARE(f.model.centreHelp(), QString("Click to go back"));
        QCOMPARE(f.model.hoverLead(), QString("Click the centre to go back"));
        QCOMPARE(f.model.crumbs()->count(), 2);
        const QString homeName = QString::fromStdString(fs::path(f.t.home).filename().string());
        QCOMPARE(f.model.crumbs()->data(f.model.crumbs()->index(0), Qt::UserRole + 3).toString(),
                 "Go back to " + homeName);
        QCOMPARE(f.rowKeys().first(), f.key("Projects/Work"));
        QVERIFY(f.model.zoomingIn());

        // The centre goes back up; at the root it does nothing.
        f.model.tapChart(true, -1);
        f.zoomed();
        QVERIFY(f.model.atRoot());
        QVERIFY(!f.model.zoomingIn());
        f.model.chartKey(ExploreModel::KeyEscape);
        f.zoomed();
        QVERIFY(f.model.atRoot());

        // Keys: the first arrow focuses arc 0; Return on a ring-1 arc zooms two levels down.
        f.model.setMapFocused(true);
        f.model.chartKey(ExploreModel::KeyLeft);
        QCOMPARE(f.model.focused(), 0);
        QCOMPARE(f.model.chartHovered(), 0);
        f.model.chartKey(ExploreModel::KeyUp);
        QCOMPARE(f.model.focused(), f.arcOf("Projects/Work"));
        f.model.chartKey(ExploreModel::KeyReturn);
        f.zoomed();
        QCOMPARE(f.model.zoomedPath(), f.t.home + "/Projects/Work");
        QCOMPARE(f.model.crumbs()->count(), 3);
        QCOMPARE(f.model.focused(), 0);
        QCOMPARE(f.model.chartHovered(), -1);  // nothing dimmed until the next arrow

        // A crumb zooms out to its folder; the current crumb does nothing.
        f.model.openCrumb(f.key("Projects/Work"));
        f.zoomed();
        QCOMPARE(f.model.zoomedPath(), f.t.home + "/Projects/Work");
        f.model.openCrumb(ExploreRules::rowKey(f.t.home));
        f.zoomed();
        QVERIFY(f.model.atRoot());
        QCOMPARE(f.model.zoomedPath(), std::string());

        // A zoom by mouse with the chart unfocused leaves no focus.
        f.model.setMapFocused(false);
        f.model.zoomInto(f.key("vm-images"));
        f.zoomed();
        QCOMPARE(f.model.focused(), -1);
        // Reveal: the zoomed folder while nothing is ticked.
        f.model.revealSelection();
        QTRY_COMPARE(f.files.requests, std::vector<std::vector<std::string>>{{f.t.home + "/vm-images"}});
    }

    void aGoneModelIgnoresItsPendingZoom() {
        TestSession t;
        sampleHome(t);
        auto* model = new ExploreModel;
        WalkedTrees walked;
        RecentlyMoved moved;
        model->setStores(&walked, &moved);
        model->setSession(t.session.get());
        model->zoomInto(ExploreRules::rowKey(t.home + "/Projects"));
        delete model;
        QVERIFY(postedCallsHandled());  // the deferred zoom must not run (the sanitizer watches)
    }

    // Every await of the model may end after the screen went: a tick's check, the whole disk's
    // roots, a move and its undo. What the app's stores must learn still reaches them.
    void aGoneModelDropsItsLateAnswersButTheStoreLearnsOfItsMoves() {
        TestSession t;
        sampleHome(t);
        WalkedTrees walked;
        RecentlyMoved moved;
        const std::string top = t.dir.path().toStdString();
        fs::create_directories(top + "/sys/tools");
        const auto make = [&] {
            auto model = std::make_unique<ExploreModel>();
            model->setStores(&walked, &moved);
            model->setSession(t.session.get());
            model->setDiskFolders({top + "/sys"}, top + "/users");
            return model;
        };
        const auto key = [&](const char* relative) { return ExploreRules::rowKey(t.home + "/" + relative); };

        auto model = make();
        model->toggle(key(".cache"));
        model->setHasAccess(true);
        model->setWholeDisk(true);
        model.reset();
        QVERIFY(settled(t.session->pickQueue()));  // the check and the roots' listing answer into nothing
        QVERIFY(!walked.loaded().contains(top + "/sys"));

        model = make();
        model->toggle(key("project"));
        QTRY_VERIFY(model->ready());
        t.holdScans = true;  // the rescan after the move would report the tree with the folder
        model->requestMove();
        model->pick()->move();
        model.reset();
        QTRY_VERIFY(moved.contains(t.home + "/project"));
        QVERIFY(!fs::exists(t.home + "/project"));

        model = make();
        QTRY_VERIFY(!model->busy());  // the store hears of the move before the session's batch ends
        model->pick()->undo();
        model.reset();
        QTRY_VERIFY(fs::exists(t.home + "/project/src.c"));
        QTRY_VERIFY(!moved.contains(t.home + "/project"));
    }

    void anotherFolderReplacesTheRowsAtOnceAndDropsAPathListedTwice() {
        ExploreRows rows(ExploreRows::Texts{});
        const auto row = [](const char* path, std::int64_t bytes) {
            return ExploreRows::Row{path, bytes, QColor(), false, false};
        };
        rows.setRows({row("/h/a", 1)});
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        rows.replaceRows({row("/h/x", 3), row("/h/y", 2), row("/h/x", 1), row("/h/z", 1)});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows.count(), 3);
        QCOMPARE(rows.row(0).bytes, 3);
        QVERIFY(rows.row(2).path == "/h/z");
        // The same folder again is a diff over the kept rows.
        rows.setRows({row("/h/y", 5), row("/h/x", 3)});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows.count(), 2);
        QCOMPARE(rows.indexOf(QStringLiteral("/h/y")), 0);
    }

    // Keys are made from the kept paths when read: they must survive the diff's moves and the
    // text being compacted, and a name that is not UTF-8 must come back as its own row.
    void rowKeysAreMadeFromTheirPathsThroughEveryChange() {
        ExploreRows rows(ExploreRows::Texts{});
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const std::string odd = std::string("/h/caf\xE9") + std::string(1, '\xFF');
        const auto row = [](std::string_view path, std::int64_t bytes) {
            return ExploreRows::Row{path, bytes, QColor(), false, false};
        };
        const auto keys = [&] {
            QStringList out;
            for (int i = 0; i < rows.count(); ++i)
                out << rows.data(rows.index(i), Qt::UserRole).toString() + "=" + QString::number(rows.row(i).bytes);
            return out;
        };
        rows.replaceRows({row("/h/a", 1), row(odd, 2), row("/h/b", 3)});
        const QString oddKey = ExploreRules::rowKey(odd);
        QCOMPARE(rows.indexOf(oddKey), 1);
        QCOMPARE(rows.indexOfPath(odd), 1);
        QCOMPARE(rows.indexOf(QString::fromUtf8("/h/caf\xEF\xBF\xBD\xEF\xBF\xBD")), -1);
        QCOMPARE(rows.data(rows.index(1), Qt::UserRole + 1 + ExploreRows::name).toString(),
                 displayText(lastComponent(odd)));
        // Reordered, one gone, one new, the odd one grown.
        rows.setRows({row("/h/c", 4), row("/h/b", 3), row(odd, 5)});
        QCOMPARE(keys(), (QStringList{"/h/c=4", "/h/b=3", oddKey + "=5"}));
        QVERIFY(rows.row(2).path == odd);
        QCOMPARE(rows.indexOf(QStringLiteral("/h/a")), -1);
        rows.setRows({});
        QCOMPARE(rows.count(), 0);
    }

    void hoverLightsRowsAndReadsOutWithoutTouchingRows() {
        Fixture f;
        QSignalSpy rowChanges(f.model.rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy structure(&f.model, &ExploreModel::mapChanged);
        f.model.pointChart(f.arcOf("Projects/Work"));
        QCOMPARE(f.model.litKey(), f.key("Projects"));
        QCOMPARE(f.model.hoverLead() + f.model.hoverName(), QString("Hovering: Projects \u203A Work"));
        f.model.pointChart(-1);
        f.model.hoverRow(f.key("small.txt"));
        QCOMPARE(f.model.chartHovered(), -1);  // too small for an arc
        QCOMPARE(f.model.hoverName(), QString("small.txt"));
        f.model.hoverRow(f.key("vm-images"));
        QCOMPARE(f.model.chartHovered(), f.arcOf("vm-images"));
        QCOMPARE(f.model.litKey(), QString());  // a hovered row lights its arc, not itself
        QCOMPARE(rowChanges.count(), 0);
        QCOMPARE(structure.count(), 0);
    }

    // The read-out names the newest of what the pointer entered and the keyboard moved to, on the
    // chart and in the list, whatever order the leave of one place and the enter of the next
    // arrive in; the chart lights what it names.
    void theReadOutFollowsTheNewestPlaceWhateverTheOrderOfEvents() {
        using Step = std::function<void(Fixture&)>;
        const auto enterRow = [](const char* r) -> Step { return [r](Fixture& f) { f.model.hoverRow(f.key(r)); }; };
        const auto leaveRow = [](const char* r) -> Step { return [r](Fixture& f) { f.model.leaveRow(f.key(r)); }; };
        const auto enterArc = [](const char* r) -> Step { return [r](Fixture& f) { f.model.pointChart(f.arcOf(r)); }; };
        const Step leaveChart = [](Fixture& f) { f.model.pointChart(-1); };
        const Step enterRest = [](Fixture& f) { f.model.hoverRest(true); };
        const Step leaveRest = [](Fixture& f) { f.model.hoverRest(false); };
        // The list's cursor brought onto a row by Down, from the row above it.
        const auto cursorTo = [](const char* r) -> Step {
            return [r](Fixture& f) {
                const int i = f.model.rows()->indexOf(f.key(r));
                f.model.setCursor(i > 0 ? f.model.rows()->key(i - 1) : QString());
                f.model.listKey(ExploreModel::KeyDown);
            };
        };
        // The first arrow on the chart puts its keys on the first arc (Projects).
        const Step chartArrow = [](Fixture& f) { f.model.chartKey(ExploreModel::KeyRight); };
        // The list reached by Tab while its cursor (set by a tick) is on a row.
        const auto tabTo = [](const char* r) -> Step {
            return [r](Fixture& f) {
                f.model.setCursor(f.key(r));
                f.model.setListFocused(true);
            };
        };
        const Step listLeft = [](Fixture& f) { f.model.setListFocused(false); };
        // A click on a row's tick box puts the list's cursor there.
        const auto tickAt = [](const char* r) -> Step { return [r](Fixture& f) { f.model.setCursor(f.key(r)); }; };
        const auto chartFocus = [](bool focused) -> Step {
            return [focused](Fixture& f) { f.model.setMapFocused(focused); };
        };
        const struct {
            const char* name;
            std::vector<Step> steps;
            const char* reads;  // a top-level item, "Other", or "" for nothing
        } cases[] = {
            {"row to row, the new row's enter first",
             {enterRow(".cache"), enterRow("vm-images"), leaveRow(".cache")},
             "vm-images"},
            {"row to row, the old row's leave first",
             {enterRow(".cache"), leaveRow(".cache"), enterRow("vm-images")},
             "vm-images"},
            {"off the rows", {enterRow(".cache"), leaveRow(".cache")}, ""},
            {"row to Other, Other's enter first", {enterRow("small.txt"), enterRest, leaveRow("small.txt")}, "Other"},
            {"Other to row, the row's enter first", {enterRest, enterRow("repofile"), leaveRest}, "repofile"},
            {"arc to arc", {enterArc("Projects"), enterArc("vm-images")}, "vm-images"},
            {"arc to row, the row's enter first",
             {enterArc("Projects"), enterRow("vm-images"), leaveChart},
             "vm-images"},
            {"row to arc, the arc's enter first",
             {enterRow("vm-images"), enterArc("Projects"), leaveRow("vm-images")},
             "Projects"},
            {"the chart's keys, then the pointer on Other", {chartArrow, enterRest}, "Other"},
            {"the chart's keys, then the pointer on a row", {chartArrow, enterRow(".cache")}, ".cache"},
            {"the chart's keys, the pointer on an arc and off the chart",
             {chartArrow, enterArc("vm-images"), leaveChart},
             "Projects"},
            {"the pointer on an arc, then the chart's keys", {enterArc("vm-images"), chartArrow}, "Projects"},
            {"the list's cursor, then the pointer on Other", {cursorTo("link"), enterRest}, "Other"},
            {"the list's cursor, the pointer on Other and off it", {cursorTo("link"), enterRest, leaveRest}, "link"},
            {"the pointer on a row, then the list's cursor", {enterRow("vm-images"), cursorTo(".cache")}, ".cache"},
            {"the list's cursor, then the pointer on a row", {cursorTo(".cache"), enterRow("vm-images")}, "vm-images"},
            {"the list reached by Tab", {tabTo("link")}, "link"},
            {"the list reached by Tab, then the pointer on an arc", {tabTo("link"), enterArc("Projects")}, "Projects"},
            {"the pointer on Other, then the list reached by Tab", {enterRest, tabTo("link")}, "link"},
            {"the list left by Tab", {tabTo("link"), listLeft}, ""},
            {"a tick puts the focused list's cursor on a row, the pointer leaving it",
             {tabTo(".cache"), enterRow("link"), tickAt("link"), leaveRow("link")},
             "link"},
            {"a tick puts the cursor on a row of the list without focus",
             {enterRow("link"), tickAt("link"), leaveRow("link")},
             ""},
            {"the list left by Tab, the pointer on a row before",
             {enterRow(".cache"), tabTo("link"), listLeft},
             ".cache"},
            {"the chart's keys, then the chart left by Tab", {chartFocus(true), chartArrow, chartFocus(false)}, ""},
            {"the chart left and reached again",
             {chartFocus(true), chartArrow, chartFocus(false), chartFocus(true)},
             "Projects"},
        };
        for (const auto& c : cases) {
            Fixture f({}, 4'096);  // the home's own files: the list's last row
            for (const auto& step : c.steps) step(f);
            const QString reads(c.reads);
            const QString readOut = f.model.hoverLead() + f.model.hoverName();
            int lit = -1;
            if (reads == "Other") {
                QVERIFY2(readOut == "Hovering: " + f.model.restLabel() + " in your home folder",
                         qPrintable(c.name + (": " + readOut)));
                for (std::size_t i = 0; i < f.model.segments().size(); ++i)
                    if (f.model.segments()[i].ring == 0 && !f.model.segments()[i].path) lit = int(i);
                QVERIFY2(f.model.restLit(), c.name);
            } else if (!reads.isEmpty()) {
                QVERIFY2(f.model.hoverName() == reads, qPrintable(c.name + (": " + readOut)));
                lit = f.arcOf(c.reads);
            } else {
                QVERIFY2(f.model.hoverName().isEmpty(), qPrintable(c.name + (": " + readOut)));
            }
            QVERIFY2(f.model.chartHovered() == lit, c.name);
        }
    }

    // The pointer going straight from one row to the next, as a user moves it: the new row is read
    // out and its arc lit, whichever row the window tells first.
    void thePointerGoingFromRowToRowReadsTheNewRow() {
        TestSession t;
        sampleHome(t);
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        const std::vector<std::string> path{"Projects", "vm-images", ".cache", "link", "vm-images", "Projects"};
        for (const auto& relative : path) {
            QQuickItem* row = nullptr;
            QTRY_VERIFY((row = rowItem(h, t.home + "/" + relative)));
            QTest::mouseMove(&h.view(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            QTRY_COMPARE(model->hoverName(), QString::fromStdString(relative));
            const auto arc = ExploreRules::ringZeroIndex(model->segments(), t.home + "/" + relative);
            QCOMPARE(model->chartHovered(), arc.value_or(-1));
        }
        QTest::mouseMove(&h.view(), QPoint(1, 1));
        QTRY_COMPARE(model->hoverName(), QString());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A row whose tick was refused, reached by Tab rather than by the arrows: as soon as the list
    // has focus with its cursor on the row, the read-out says why it won't move.
    void aRowReachedByTabSaysWhyItWontMove() {
        TestSession t;
        sampleHome(t);
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        const std::string link = t.home + "/link";
        auto* tick = h.shownItem(qPrintable("tick-" + ExploreRules::rowKey(link)));
        QTest::mouseClick(&h.view(), Qt::LeftButton, {},
                          tick->mapToScene(QPointF(tick->width() / 2, tick->height() / 2)).toPoint());
        QTRY_VERIFY(model->problems().contains(link));
        QCOMPARE(model->cursor(), ExploreRules::rowKey(link));
        QTest::mouseMove(&h.view(), QPoint(1, 1));
        QTRY_COMPARE(model->hoverName(), QString());
        auto* list = h.item("exploreList");
        auto* map = h.item("ringMap");
        map->forceActiveFocus();
        QTRY_VERIFY(map->hasActiveFocus());
        for (int i = 0; i < 40 && !list->hasActiveFocus(); ++i) QTest::keyClick(&h.view(), Qt::Key_Tab);
        QVERIFY(list->hasActiveFocus());
        const QString refused = QStringLiteral("Quillmoor won't move this: Protected location.");
        QTRY_COMPARE(model->hoverName(), QString("link"));
        QCOMPARE(model->hoverNote(), refused);
        auto* note = h.item("hoverNote");
        QTRY_VERIFY(note->isVisible() && note->property("text").toString() == refused);
        h.shoot("explore", "tab-to-refused-row");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The list adds up: at each level its rows and its last row hold the folder's bytes once each.
    // The last row holds only what has no row of its own (the folder's own files not listed one
    // by one, its folders too small for the scan's tree), and says which of those it is. The
    // chart's "Other" keeps its small items, each with its row above: hovered, it reads its own
    // figure and lights those rows and the last row; the last row hovered reads its figure and
    // lights the "Other" that holds it. Each remainder's read-out names the folder it belongs to.
    void theListAddsUpToTheFolder() {
        TestSession t;
        sampleHome(t, [](Home& h, std::vector<SizeNode>& top) {
            std::vector<SizeNode> items{h.file("Downloads/big.iso", 500 * MB)};
            for (int i = 0; i < 40; ++i) {
                const std::string name = "Downloads/s" + std::to_string(i);
                items.push_back(h.folder(name, {h.file(name + "/f", MB)}));
            }
            SizeNode downloads = h.folder("Downloads", std::move(items));
            h.file("Downloads/readme.txt", 1);  // its own files, too small to be listed one by one
            downloads.bytes += 300'000;
            top.push_back(std::move(downloads));
            // Pictures' 40 folders are each too small for the scan's tree: only its total is known.
            SizeNode pictures = h.folder("Pictures", {h.file("Pictures/album/big.raw", 200 * MB)});
            for (int i = 0; i < 40; ++i) fs::create_directories(h.t.home + "/Pictures/small" + std::to_string(i));
            pictures.bytes += 12'300'000;
            pictures.children = {h.folder("Pictures/album", std::move(pictures.children))};
            top.push_back(std::move(pictures));
        });
        WalkedTrees walked;
        RecentlyMoved moved;
        ExploreModel model;
        model.setStores(&walked, &moved);
        model.setSession(t.session.get());
        const auto remainder = [&](const std::optional<std::string>& parent) {
            const auto& s = model.segments();
            for (std::size_t i = 0; i < s.size(); ++i)
                if (!s[i].path && s[i].parent == parent) return int(i);
            return -1;
        };
        const auto readOut = [&] { return model.hoverLead() + model.hoverName() + model.hoverTail(); };
        const QString dot = QStringLiteral(" \u00B7\u00A0");
        const SizeNode& home = t.extras.tree;
        const auto folderBytes = [&](const std::string& path) {
            if (path == home.path) return home.bytes;
            for (const auto& c : home.children)
                if (c.path == path) return c.bytes;
            return std::int64_t(-1);
        };
        const struct Level {
            const char* folder;  // empty: the home folder
            const char* name;
            const char* otherLabel;  // the chart's "Other"
            std::int64_t other;
            const char* restLabel;  // the list's last row, none when it has no bytes
            std::int64_t rest;
            const char* smallRow;  // a row the chart's "Other" holds
        } levels[] = {
            {"", "your home folder", "Other: loose files", 100'000, "", 0, "small.txt"},
            {"Downloads", "Downloads", "Other: small folders and loose files", 40 * MB + 300'000, "Loose files",
             300'000, "s7"},
            {"Pictures", "Pictures", "Other: small folders", 12'300'000, "Folders under 1 MB", 12'300'000, nullptr},
        };
        for (const Level& level : levels) {
            const std::string folder = std::string(level.folder).empty() ? t.home : t.home + "/" + level.folder;
            model.openCrumb(ExploreRules::rowKey(t.home));
            if (folder != t.home) model.zoomInto(ExploreRules::rowKey(folder));
            QVERIFY(postedCallsHandled());
            model.applyPendingRefresh();
            QCOMPARE(model.atRoot(), folder == t.home);
            // The rows and the last row add up to the folder, byte for byte.
            std::int64_t rows = 0;
            for (int i = 0; i < model.rows()->count(); ++i) rows += model.rows()->row(i).bytes;
            QCOMPARE(rows + model.restBytes(), folderBytes(folder));
            QCOMPARE(model.restBytes(), level.rest);
            QCOMPARE(model.hasRest(), level.rest >= 1);
            if (level.rest >= 1) {
                QCOMPARE(model.restText(), formatBytes(level.rest));
                QTRY_COMPARE(model.restLabel(), QString(level.restLabel));
            }
            // The chart's "Other" keeps the small items: its own figure, its own words.
            const int inner = remainder(std::nullopt);
            QVERIFY(inner >= 0);
            QCOMPARE(model.segments()[std::size_t(inner)].bytes, level.other);
            QTRY_COMPARE(model.chart()->items()->value(inner, 0).toString(), QString(level.otherLabel));
            model.pointChart(inner);
            QCOMPARE(readOut(),
                     "Hovering: Other in " + QString(level.name) + dot + unbreakable(formatBytes(level.other)));
            QCOMPARE("Other: " + model.hoverNote(), QString(level.otherLabel));
            QVERIFY(model.otherLit());
            QCOMPARE(model.restLit(), level.rest >= 1);
            // It lights the rows it holds, and no row with an arc of its own.
            for (int i = 0; i < model.rows()->count(); ++i) {
                const bool inOther = model.rows()->value(i, ExploreRows::inOther).toBool();
                QCOMPARE(inOther, !ExploreRules::ringZeroIndex(model.segments(), model.rows()->path(i)).has_value());
            }
            if (level.smallRow)
                QVERIFY(model.rows()
                            ->value(model.rows()->indexOfPath(folder + "/" + level.smallRow), ExploreRows::inOther)
                            .toBool());
            model.pointChart(-1);
            QVERIFY(!model.otherLit());
            QCOMPARE(model.hoverNote(), QString());
            if (level.rest < 1) continue;
            // The last row reads out its own figure and what it is, and lights the "Other" holding it.
            model.hoverRest(true);
            QCOMPARE(model.chartHovered(), inner);
            QVERIFY(model.restLit());
            QVERIFY(!model.otherLit());
            QCOMPARE(readOut(), "Hovering: " + QString(level.restLabel) + " in " + QString(level.name) + dot +
                                    unbreakable(formatBytes(level.rest)));
            model.hoverRest(false);
            QCOMPARE(model.chartHovered(), -1);
            QVERIFY(!model.restLit());
        }
        // Seen from the home folder, Downloads' small items lie on the outer ring, named as its.
        model.openCrumb(ExploreRules::rowKey(t.home));
        QVERIFY(postedCallsHandled());
        model.applyPendingRefresh();
        const int outer = remainder(t.home + "/Downloads");
        QVERIFY(outer >= 0);
        model.pointChart(outer);
        QCOMPARE(readOut(), "Hovering: Small items in Downloads" + dot + unbreakable(formatBytes(40 * MB)));
    }

    // Why a row won't move is read whole wherever the row is read: in its help tag, and in the
    // read-out under the chart whether the pointer (on the row or its arc) or the list's cursor is
    // on it, for a refusal known from the path and for the gate's answer to a tick.
    void aRowsRefusalIsReadByPointerAndKeyboard() {
        Fixture f;
        const QString refused = QStringLiteral("Quillmoor won't move this: Protected location.");
        QCOMPARE(f.role("link", ExploreRows::help).toString(), QString("Click to zoom in"));
        QSignalSpy told(f.model.rows(), &QAbstractItemModel::dataChanged);
        f.model.toggle(f.key("link"));
        QTRY_VERIFY(f.model.problems().contains(f.t.home + "/link"));
        QCOMPARE(f.role("link", ExploreRows::problem).toString(), QString("Protected location"));
        QCOMPARE(f.role("link", ExploreRows::help).toString(), "Click to zoom in. " + refused);
        const int helpRole = f.model.rows()->roleNames().key("help");
        QVERIFY(std::any_of(told.begin(), told.end(), [&](const QList<QVariant>& change) {
            return change.at(2).value<QList<int>>().contains(helpRole);
        }));

        const struct {
            const char* how;
            std::function<void()> point;
            const char* relative;
        } ways[] = {
            {"the pointer on the row", [&] { f.model.hoverRow(f.key("link")); }, "link"},
            {"the pointer on its arc", [&] { f.model.pointChart(f.arcOf("link")); }, "link"},
            {"the list's cursor",
             [&] {
                 f.model.setCursor(f.key(".cache"));
                 QVERIFY(f.model.listKey(ExploreModel::KeyDown));
                 QCOMPARE(f.model.cursor(), f.key("link"));
             },
             "link"},
            {"a refusal known from the path", [&] { f.model.hoverRow(f.key("Library")); }, "Library"},
        };
        for (const auto& way : ways) {
            f.model.pointChart(-1);
            f.model.hoverRow({});
            way.point();
            QCOMPARE(f.model.hoverName(), QString(way.relative));
            QVERIFY2(f.model.hoverNote() == refused, way.how);
        }
        f.model.pointChart(-1);
        f.model.hoverRow(f.key("vm-images"));
        QCOMPARE(f.model.hoverNote(), QString());
    }

    // A note says what a folder holds now: once its rule's folder is cleaned away and the home
    // scanned again, the folder's row is plain "hidden", and views are told so.
    void aNoteFollowsWhatAFolderHoldsNow() {
        Fixture f([](Home& h, std::vector<SizeNode>& top) {
            Rule registry;
            registry.id = "cargoRegistry";
            registry.name = "Cargo registry";
            registry.action = CleanAction::deleteRegenerable;
            registry.patterns = {".cargo/registry"};
            h.t.book->rules.push_back(registry);
            h.file(".cargo/env", 1);
            top.push_back(h.folder(".cargo", {h.folder(".cargo/registry", {h.file(".cargo/registry/crate", 40 * MB)}),
                                              h.folder(".cargo/bin", {h.file(".cargo/bin/tool", 12 * MB)})}));
        });
        QTRY_COMPARE(f.role(".cargo", ExploreRows::note).toString(), QString("hidden \u00B7 Cargo registry"));
        QSignalSpy told(f.model.rows(), &QAbstractItemModel::dataChanged);
        fs::remove_all(f.t.home + "/.cargo/registry");
        auto tree = f.t.extras.tree;
        for (auto& child : tree.children)
            if (child.path == f.t.home + "/.cargo") {
                std::erase_if(child.children, [](const SizeNode& c) { return c.path.ends_with("/registry"); });
                child.bytes = 12 * MB;
            }
        f.t.extras.tree = tree;
        f.t.clockSeconds += 10;
        f.t.scan({});
        f.zoomed();
        QCOMPARE(f.role(".cargo", ExploreRows::note).toString(), QString("hidden"));
        const int noteRole = f.model.rows()->roleNames().key("note");
        QVERIFY(std::any_of(told.begin(), told.end(), [&](const QList<QVariant>& change) {
            return change.at(2).value<QList<int>>().contains(noteRole);
        }));
        const int arc = f.arcOf(".cargo");
        QVERIFY(arc >= 0);
        QCOMPARE(f.model.chart()->items()->value(arc, 0).toString(), QString(".cargo, hidden"));
    }

    void listKeysMoveTheCursorAndTick() {
        Fixture f;
        QSignalSpy moved(&f.model, &ExploreModel::cursorMoved);
        QVERIFY(f.model.listKey(ExploreModel::KeyUp));
        QCOMPARE(f.model.cursor(), f.key("small.txt"));
        QVERIFY(f.model.listKey(ExploreModel::KeyDown));  // stays at the end, still used
        QCOMPARE(f.model.cursor(), f.key("small.txt"));
        QCOMPARE(moved.count(), 2);
        QCOMPARE(f.model.hoverName(), QString("small.txt"));
        QVERIFY(f.model.listKey(ExploreModel::KeySpace));
        QVERIFY(f.model.checked().contains(f.t.home + "/small.txt"));
        f.model.setCursor(f.key("link"));
        QVERIFY(f.model.listKey(ExploreModel::KeySpace));  // refused by the gate only once checked
        f.model.setCursor("nowhere");
        QVERIFY(!f.model.listKey(ExploreModel::KeySpace));
        QVERIFY(!f.model.listKey(ExploreModel::KeyReturn));
        f.model.setCursor(f.key("vm-images"));
        QVERIFY(f.model.listKey(ExploreModel::KeyReturn));
        f.zoomed();
        QCOMPARE(f.model.zoomedPath(), f.t.home + "/vm-images");
    }

    void ticksAreCheckedByTheGate() {
        Fixture f;
        f.model.toggle(f.key("project"));
        f.model.toggle(f.key("repofile"));
        f.model.toggle(f.key("small.txt"));
        QVERIFY(!f.model.ready());  // checks under way
        QVERIFY(f.picked("project") && f.picked("repofile") && f.picked("small.txt"));
        QVERIFY(f.model.picks().at(f.t.home + "/project").repository);
        QVERIFY(f.model.picks().at(f.t.home + "/repofile").repository);
        QVERIFY(!f.model.picks().at(f.t.home + "/small.txt").repository);
        QVERIFY(f.model.ready());
        QCOMPARE(f.model.selectionCount(), 3);
        QVERIFY(f.model.statusText().startsWith("3 selected \u00B7 "));
        QVERIFY(f.role("project", ExploreRows::checked).toBool());
        // Reveal with ticks: every ticked item selected in one file-manager window.
        f.model.revealSelection();
        QTRY_COMPARE(f.files.requests.size(), std::size_t(1));
        auto asked = f.files.requests.front();
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked,
                 (std::vector<std::string>{f.t.home + "/project", f.t.home + "/repofile", f.t.home + "/small.txt"}));

        // Untick: no check runs, the pick goes.
        f.model.toggle(f.key("small.txt"));
        QVERIFY(!f.model.picks().contains(f.t.home + "/small.txt"));

        // Tick and untick before the check ends: nothing is left of it.
        f.model.toggle(f.key("vm-images"));
        f.model.toggle(f.key("vm-images"));
        // Untick and tick again: only the newest tick's answer applies.
        f.model.toggle(f.key(".cache"));
        f.model.toggle(f.key(".cache"));
        f.model.toggle(f.key(".cache"));
        QVERIFY(f.picked(".cache"));
        QVERIFY(settled(f.t.session->pickQueue()));
        QVERIFY(!f.model.picks().contains(f.t.home + "/vm-images"));
        QVERIFY(!f.model.checked().contains(f.t.home + "/vm-images"));
        QVERIFY(f.model.problems().empty());
        QVERIFY(f.model.gone().empty());

        // The gate refuses the link: the tick goes, the row says why.
        f.model.toggle(f.key("link"));
        QTRY_VERIFY(f.model.problems().contains(f.t.home + "/link"));
        QVERIFY(!f.model.checked().contains(f.t.home + "/link"));
        QVERIFY(!f.role("link", ExploreRows::problem).toString().isEmpty());
        QVERIFY(!f.role("link", ExploreRows::checked).toBool());

        // A folder deleted since the scan: the tick goes and the folder leaves the map.
        fs::remove_all(f.t.home + "/vm-images");
        f.model.toggle(f.key("vm-images"));
        QTRY_VERIFY(f.model.gone().contains(f.t.home + "/vm-images"));
        QCOMPARE(f.model.gone().at(f.t.home + "/vm-images"), 200 * MB);
        QVERIFY(!f.model.checked().contains(f.t.home + "/vm-images"));
        f.zoomed();
        QVERIFY(!f.rowKeys().contains(f.key("vm-images")));

        // A ticked folder covers everything shown inside it.
        f.model.toggle(f.key("Projects"));
        f.model.zoomInto(f.key("Projects"));
        f.zoomed();
        QVERIFY(f.role("Projects/Work", ExploreRows::covered).toBool());
        QVERIFY(!f.role("Projects/Work", ExploreRows::checked).toBool());
        QVERIFY(f.model.listKey(ExploreModel::KeyDown));
        QVERIFY(f.model.listKey(ExploreModel::KeySpace));  // used, but a covered row is not ticked
        QVERIFY(!f.model.checked().contains(f.t.home + "/Projects/Work"));
    }

    // Untick then tick again while the first check is still queued: the first answer (the folder
    // was gone then) must not apply over the newest (it is back).
    void onlyTheNewestTickOfAPathApplies() {
        Fixture f;
        const std::string path = f.t.home + "/vm-images";
        std::binary_semaphore holdFirst{0}, holdSecond{0};
        std::atomic<bool> firstDone = false;
        auto& queue = f.t.session->pickQueue();
        queue.async([&] { holdFirst.acquire(); });
        fs::rename(path, path + ".away");
        f.model.toggle(f.key("vm-images"));  // its probe waits behind the first hold
        f.model.toggle(f.key("vm-images"));
        queue.async([&] {
            firstDone = true;
            holdSecond.acquire();
        });
        f.model.toggle(f.key("vm-images"));  // its probe waits behind the second hold
        holdFirst.release();
        QTRY_VERIFY(firstDone.load());
        QVERIFY(postedCallsHandled());  // the first answer reaches the model
        fs::rename(path + ".away", path);
        holdSecond.release();
        QVERIFY(f.picked("vm-images"));
        QVERIFY(f.model.checked().contains(path));
        QVERIFY(f.model.gone().empty());
        QVERIFY(f.model.problems().empty());
    }

    // Zoom into a folder, tick its file and untick it, go back to the home and tick a folder of
    // projects, untick it and tick it again while the gate is still looking through it (a large
    // folder takes a while): the footer counts the folder's size at once and says it is being
    // checked, and once the gate has answered the folder can be moved.
    void aFolderTickedAfterAnotherZoomCountsItsSize() {
        Fixture f([](Home& home, std::vector<SizeNode>& top) {
            const SizeNode clip = home.file("Videos/clip.mp4", 300 * MB);
            top.push_back(SizeNode{home.t.home + "/Videos", 300 * MB, {}});
            top.push_back(home.folder("code", {home.folder("code/web", {home.file("code/web/bundle.js", 900 * MB)}),
                                               home.folder("code/tool", {home.file("code/tool/a.o", 460 * MB)})}));
            home.t.extras.topFiles = {BigFile{clip.path, clip.bytes, Date::fromUnix(1'700'000'000), FileKind::video}};
        });
        TestSession& t = f.t;
        ExploreModel& model = f.model;
        const QString size = unbreakable(formatBytes(1360 * MB));

        model.zoomInto(f.key("Videos"));
        QTRY_COMPARE(model.zoomedPath(), t.home + "/Videos");
        model.toggle(f.key("Videos/clip.mp4"));
        QVERIFY(f.picked("Videos/clip.mp4"));
        model.toggle(f.key("Videos/clip.mp4"));
        QCOMPARE(model.selectionCount(), 0);
        model.openCrumb(ExploreRules::rowKey(t.home));
        QTRY_COMPARE(model.zoomedPath(), std::string());

        // The gate's look through the folder, held until the test lets it go.
        std::binary_semaphore hold{0};
        t.session->pickQueue().async([&] { hold.acquire(); });
        for (int tick = 0; tick < 3; ++tick) model.toggle(f.key("code"));
        QCOMPARE(model.selectionCount(), 1);
        QCOMPARE(model.statusText(), "1 selected \u00B7 " + size + " \u00B7 checking\u2026");
        QCOMPARE(model.moveText(), "Move " + formatBytes(1360 * MB) + " to Trash\u2026");
        QVERIFY(!model.ready());
        hold.release();

        QVERIFY(f.picked("code"));
        QCOMPARE(model.picks().at(t.home + "/code").item.bytes, 1360 * MB);
        QCOMPARE(model.statusText(), "1 selected \u00B7 " + size);
        QVERIFY(model.ready());
        model.requestMove();
        QVERIFY(model.pick()->confirming());
        QCOMPARE(model.pick()->confirm()->count(), 1);
    }

    void movesToTheTrashAndUndoes() {
        Fixture f;
        f.model.toggle(f.key("vm-images"));
        f.model.toggle(f.key("project"));
        QVERIFY(f.picked("vm-images") && f.picked("project"));
        f.model.requestMove();
        QVERIFY(f.model.pick()->confirming());
        QCOMPARE(f.model.pick()->confirm()->count(), 2);
        QCOMPARE(f.model.pick()->confirm()->title(), QString("Move 2 folders to the Trash?"));
        const auto repos = f.model.pick()->confirm()->items();
        QVERIFY(repos[0].repository && !repos[1].repository);  // project, then vm-images

        // The rescans after the move and the undo would report the fixture's tree as it was.
        f.t.holdScans = true;
        f.model.pick()->move();
        QVERIFY(!f.model.pick()->confirming());
        QVERIFY(f.model.busy());
        QVERIFY(f.idle());
        QVERIFY(!fs::exists(f.t.home + "/vm-images") && !fs::exists(f.t.home + "/project"));
        QCOMPARE(f.model.gone().at(f.t.home + "/vm-images"), 200 * MB);
        QVERIFY(f.model.checked().empty() && f.model.picks().empty());
        QVERIFY(!f.model.notice());
        f.zoomed();
        QVERIFY(!f.rowKeys().contains(f.key("vm-images")) && !f.rowKeys().contains(f.key("project")));
        QCOMPARE(f.model.pick()->state(), QString("pick"));
        QVERIFY(f.model.pick()->outcome()->text().startsWith("Moved 2 folders to the Trash"));

        f.model.pick()->undo();
        QVERIFY(f.idle());
        QVERIFY(fs::exists(f.t.home + "/vm-images/disks/c.bin") && fs::exists(f.t.home + "/project/.git"));
        QVERIFY(f.model.gone().empty());
        QVERIFY(f.model.notice() && std::holds_alternative<PickNotice::Restored>(f.model.notice()->value));
        QCOMPARE(std::get<PickNotice::Restored>(f.model.notice()->value).count, 2);
        f.zoomed();
        QVERIFY(f.rowKeys().contains(f.key("vm-images")));

        // Closing the strip hides it for that batch.
        f.model.pick()->dismiss();
        QCOMPARE(f.model.pick()->state(), QString());
    }

    // A folder keeps its colour while it stays on screen: moving the folder ranked before the
    // others leaves theirs as they were, and the undo brings it back in its own; the list's
    // swatches stay the chart's colours throughout.
    void coloursStayWithTheirFoldersThroughAMoveAndUndo() {
        Fixture f;
        f.model.zoomInto(f.key("Projects"));
        f.zoomed();
        const auto before = arcColours(f.model);
        QVERIFY(swatchesFollowTheChart(f.model));
        QCOMPARE(f.rowKeys().first(), f.key("Projects/Work"));

        f.model.toggle(f.key("Projects/Work"));
        QVERIFY(f.picked("Projects/Work"));
        f.t.holdScans = true;  // the rescans after the move and undo would report the tree as it was
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        f.zoomed();
        QCOMPARE(f.rowKeys().first(), f.key("Projects/plan.txt"));  // by rank it would take Work's colour
        const auto after = arcColours(f.model);
        QVERIFY(after.contains(f.t.home + "/Projects/plan.txt") && after.contains(f.t.home + "/Projects/notes.txt"));
        for (const auto& [path, colour] : after)
            QVERIFY2(before.contains(path) && before.at(path) == colour, path.c_str());
        QVERIFY(swatchesFollowTheChart(f.model));

        f.model.pick()->undo();
        QVERIFY(f.idle());
        f.zoomed();
        QTRY_VERIFY(f.rowKeys().contains(f.key("Projects/Work")));
        f.zoomed();
        QVERIFY(arcColours(f.model) == before);
        QVERIFY(swatchesFollowTheChart(f.model));

        // Another folder shown starts afresh, by rank.
        f.model.openCrumb(ExploreRules::rowKey(f.t.home));
        f.zoomed();
        f.model.zoomInto(f.key("Projects"));
        f.zoomed();
        QVERIFY(arcColours(f.model) == before);
    }

    // A big file moved from another screen leaves its folder small when the map first shows it,
    // after the six hues went to six larger folders; the undo makes the folder the largest again,
    // and it is coloured as the largest folder, not grey like the rest.
    void aFolderComingBackFromAnUndoMadeElsewhereTakesAHue() {
        TestSession t;
        Home h(t);
        std::vector<SizeNode> others;
        for (int i = 0; i < 6; ++i) {
            const std::string name = "folder" + std::to_string(i);
            others.push_back(h.folder(name, {h.file(name + "/data", (60 - 10 * i) * MB)}));
        }
        const SizeNode film = h.file("Videos/film.mkv", 1500 * MB);
        const SizeNode poster = h.file("Videos/poster.jpg", MB);
        // The scan's tree, largest first, with the film or without it.
        const auto scanned = [&](bool withFilm) {
            std::vector<SizeNode> top = others;
            if (withFilm)
                top.insert(top.begin(), h.folder("Videos", {film, poster}));
            else
                top.push_back(h.folder("Videos", {poster}));
            std::int64_t bytes = 0;
            for (const auto& c : top) bytes += c.bytes;
            const SizeNode tree{t.home, bytes, std::move(top)};
            t.extras.tree = tree;
            t.holdScans = false;
            t.releaseScans();
            t.scan({});
            return testing::waitFor([&] { return t.session->extras() && t.session->extras()->tree == tree; });
        };
        QVERIFY(scanned(true));
        const std::string videos = t.home + "/Videos";

        // Moved from the large files screen; a scan after it finds the folder small.
        WalkedTrees walked;
        RecentlyMoved moved;
        moved.follow(t.session.get());
        t.holdScans = true;
        FindingItem picked = *pickItem(film.path);
        picked.bytes = film.bytes;  // as the scan counted it
        QCoro::waitFor(t.session->trashPicks(std::vector<FindingItem>{picked}, PickKind::userFile));
        QVERIFY(!fs::exists(film.path));
        QVERIFY(scanned(false));

        ExploreModel model;
        model.setStores(&walked, &moved);
        model.setSession(t.session.get());
        model.applyPendingRefresh();
        const auto colourOf = [&](const std::string& path) {
            const auto arc = ExploreRules::ringZeroIndex(model.segments(), path);
            return arc ? std::optional(model.chart()->colors()[std::size_t(*arc)]) : std::nullopt;
        };
        QCOMPARE(ExploreRules::ringZeroIndex(model.segments(), t.home + "/folder0"), std::optional(0));
        const auto before = arcColours(model);

        t.holdScans = true;
        model.pick()->undo();
        QTRY_VERIFY(!model.busy());
        QVERIFY(fs::exists(film.path));
        QVERIFY(scanned(true));
        QTRY_COMPARE(ExploreRules::ringZeroIndex(model.segments(), videos), std::optional(0));
        QVERIFY(colourOf(videos) != model.restSwatch());
        QVERIFY(swatchesFollowTheChart(model));
        // The folders that stay among the six largest keep their colours.
        for (int i = 0; i < 5; ++i) {
            const std::string path = t.home + "/folder" + std::to_string(i);
            QCOMPARE(colourOf(path)->rgb(), before.at(path));
        }
    }

    void aPartialFailureKeepsWhatMovedAndClearsEveryTick() {
        Fixture f;
        f.model.toggle(f.key(".cache"));
        f.model.toggle(f.key("small.txt"));
        f.model.toggle(f.key("repofile"));
        QVERIFY(f.picked(".cache") && f.picked("small.txt") && f.picked("repofile"));
        // Changed since its check: the cleaner refuses it.
        fs::remove(f.t.home + "/small.txt");
        f.t.holdScans = true;  // the rescan after the move would report the tree with what moved
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        QVERIFY(f.model.notice());
        const auto& refused = std::get<PickNotice::Refused>(f.model.notice()->value);
        QVERIFY(refused.movedAny);
        QCOMPARE(refused.failures.size(), std::size_t(1));
        QVERIFY(refused.failures.contains(f.t.home + "/small.txt"));
        QVERIFY(f.model.gone().contains(f.t.home + "/.cache"));
        QVERIFY(!f.model.gone().contains(f.t.home + "/small.txt"));
        QVERIFY(f.model.checked().empty());

        // Nothing moved at all: said so, and nothing leaves the map.
        f.model.toggle(f.key("Projects"));
        QVERIFY(f.picked("Projects"));
        fs::rename(f.t.home + "/Projects", f.t.home + "/Projects2");
        fs::create_directories(f.t.home + "/Projects");
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        QVERIFY(!std::get<PickNotice::Refused>(f.model.notice()->value).movedAny);
        QVERIFY(!f.model.gone().contains(f.t.home + "/Projects"));
    }

    void movingTheZoomedFolderZoomsOutAndALaterScanShowsTheDisk() {
        Fixture f;
        f.model.toggle(f.key("Projects"));
        QVERIFY(f.picked("Projects"));
        f.model.zoomInto(f.key("Projects/Work"));
        f.zoomed();
        f.model.zoomInto(f.key("Projects/Work"));
        f.zoomed();
        QCOMPARE(f.model.zoomedPath(), f.t.home + "/Projects/Work");
        // The rescan that follows the move waits, so the move is seen before any scan after it.
        f.t.holdScans = true;
        QTRY_VERIFY(f.model.ready());
        f.model.requestMove();
        f.model.pick()->move();
        QVERIFY(f.idle());
        f.zoomed();
        QVERIFY(f.model.atRoot());
        QVERIFY(f.model.gone().contains(f.t.home + "/Projects"));

        // Results of scans started before the move ended keep it hidden; the rescan after it shows
        // the disk as it is.
        f.moved.sync(f.t.session->lastScanGeneration(), f.t.session->inventoryGeneration());
        QVERIFY(!f.model.gone().empty());
        f.t.clockSeconds += 10;
        auto tree = f.t.extras.tree;
        std::erase_if(tree.children, [&](const SizeNode& c) { return c.path == f.t.home + "/Projects"; });
        f.t.extras.tree = tree;
        QTRY_VERIFY(!f.t.heldScans.empty());
        f.t.holdScans = false;
        f.t.releaseScans();
        QTRY_VERIFY(f.model.gone().empty());
        f.zoomed();
        QVERIFY(!f.rowKeys().contains(f.key("Projects")));
    }

    void wholeDisk() {
        Fixture f;
        // Roots: a "system" folder, the folder holding home (its walk must not count home again) and
        // the users folder with another user and a link to this home.
        const std::string top = f.t.dir.path().toStdString();
        fs::create_directories(top + "/sys/tools");
        QFile big(QString::fromStdString(f.t.home + "/big.bin"));
        big.open(QIODevice::WriteOnly);
        big.write(QByteArray(2 * 1024 * 1024, 'x'));
        big.close();
        fs::create_directories(top + "/users/other");
        fs::create_directory_symlink(f.t.home, top + "/users/me");
        f.model.setDiskFolders({top + "/sys", top, top + "/missing"}, top + "/users");

        f.model.setWholeDisk(true);
        QVERIFY(!f.model.wholeDisk());  // not without access
        f.model.setHasAccess(true);

        // Switched off at once: the walk under way is dropped.
        f.model.setWholeDisk(true);
        f.model.setWholeDisk(false);
        QVERIFY(settled(f.t.session->pickQueue()));
        QVERIFY(f.model.walking().empty());
        QVERIFY(!f.walked.loaded().contains(top + "/sys"));

        f.model.setWholeDisk(true);
        f.model.applyPendingRefresh();
        QVERIFY(f.model.loading());
        QTRY_VERIFY(!f.model.loading());
        QCOMPARE(*f.walked.diskRoots(), (std::vector<std::string>{top + "/sys", top, top + "/users/other"}));
        QVERIFY(f.walked.loaded().at(top).bytes < 1024 * 1024);  // home's 2 MB are not in it
        f.model.applyPendingRefresh();
        QCOMPARE(f.model.centreCaption(), QString("mapped on this disk"));
        QCOMPARE(f.model.crumbs()->data(f.model.crumbs()->index(0), Qt::UserRole + 1).toString(),
                 QString("Whole disk"));
        QCOMPARE(f.rowKeys().first(), ExploreRules::rowKey(f.t.home));
    }

    // Over a zoomed folder, what the pointer rests on is what a click there does: over the hole the
    // help says "Click to go back" and nothing is lit; over an arc of either ring the arc is lit
    // and read out, with no help, and a click zooms into it; outside, nothing. Points run across
    // the chart's middle, where the hole's texts are widest, and straight up.
    void hoverAndClickAgreeOnWhatIsUnderThePointer() {
        TestSession t;
        sampleHome(t);
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        auto* chart = h.item("ringChart");
        auto* help = h.root()->findChild<QObject*>("centreHelp");
        QVERIFY(chart && help);
        const std::string zoomed = t.home + "/Projects";
        const struct {
            const char* where;
            double radius;    // in units of the chart's radius
            double fraction;  // of a turn, clockwise from straight up
            int ring;         // -2 the hole, -1 nothing
        } points[] = {
            {"the hole's middle", 0.0, 0.0, -2}, {"the hole, right", 0.3, 0.25, -2}, {"ring 0, right", 0.55, 0.25, 0},
            {"ring 0, left", 0.6, 0.75, 0},      {"ring 0, up", 0.5, 0.0, 0},        {"ring 1, right", 0.83, 0.25, 1},
            {"ring 1, left", 0.8, 0.6, 1},       {"outside, right", 0.99, 0.25, -1},
        };
        auto* stage = h.item("mapStage");
        QVERIFY(stage);
        for (const auto& p : points) {
            model->zoomInto(ExploreRules::rowKey(zoomed));
            QTRY_COMPARE(model->zoomedPath(), zoomed);
            QVERIFY(!model->centreHelp().isEmpty());
            // The new map grows into place: a point aimed before it stands still lands elsewhere.
            QTRY_VERIFY(stage->scale() == 1.0 && stage->opacity() == 1.0);
            const double side = std::min(chart->width(), chart->height());
            const double theta = 2 * std::numbers::pi * p.fraction - std::numbers::pi / 2;
            const QPointF local(chart->width() / 2 + side / 2 * p.radius * std::cos(theta),
                                chart->height() / 2 + side / 2 * p.radius * std::sin(theta));
            // The chart's own hit test, which click and hover must both follow.
            const int index = RingGeometry::indexAt(model->segments(), local, chart->size()).value_or(-1);
            if (p.ring >= 0) {
                QVERIFY2(index >= 0, p.where);
                QCOMPARE(model->segments()[std::size_t(index)].ring, p.ring);
            } else {
                QVERIFY2(index < 0, p.where);
            }
            QTest::mouseMove(&h.view(), chart->mapToScene(QPointF(2, 2)).toPoint());
            QTest::mouseMove(&h.view(), chart->mapToScene(local).toPoint());
            QTRY_COMPARE(help->property("wanted").toBool(), p.ring == -2);
            QTRY_COMPARE(model->property("hovered").toInt(), index);
            QVERIFY2(model->hoverName().isEmpty() == (index < 0), p.where);
            const auto target = index >= 0 ? model->segments()[std::size_t(index)].path : std::nullopt;
            QTest::mouseClick(&h.view(), Qt::LeftButton, {}, chart->mapToScene(local).toPoint());
            if (p.ring == -2)
                QTRY_VERIFY2(model->atRoot(), p.where);
            else if (target && fs::is_directory(*target))
                QTRY_VERIFY2(model->zoomedPath() == *target, p.where);
            else
                QVERIFY2(!model->atRoot(), p.where);  // never back out
            QTest::mouseMove(&h.view(), QPoint(1, 1));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Tab reaches every control the screen shows enabled, with a folder ticked (Move to Trash can
    // act), at the top and zoomed into a folder (the crumbs can).
    void tabReachesEveryControl() {
        TestSession t;
        sampleHome(t);
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        model->toggle(ExploreRules::rowKey(t.home + "/vm-images"));
        QTRY_VERIFY(model->ready());
        QStringList missed;
        QTRY_VERIFY2((missed = missedByTab(h.view())).isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
        model->zoomInto(ExploreRules::rowKey(t.home + "/Projects"));
        QTRY_COMPARE(model->zoomedPath(), t.home + "/Projects");
        QTRY_VERIFY(h.item("mapStage")->opacity() == 1.0 &&
                    h.item("mapStage")->scale() == 1.0);  // the zoom's transition
        QTRY_VERIFY2((missed = missedByTab(h.view())).isEmpty(),
                     qPrintable(QStringLiteral("zoomed: ") + missed.join(QStringLiteral(", "))));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A size in the hover line and the footer never parts from its unit at a wrap: the line is
    // styled text, which keeps a no-break space only as its entity, and the footer is plain text
    // with the size's space unbroken.
    void aSizeKeepsItsUnitOnItsLine() {
        TestSession t;
        sampleHome(t);
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        model->pointChart(0);
        QTRY_VERIFY(!model->hoverTail().isEmpty());
        QVERIFY(model->hoverTail().contains(QChar(0x00A0)));
        QVERIFY(h.item("hoverLine")->property("text").toString().contains(markupEscaped(model->hoverTail())));
        model->toggle(ExploreRules::rowKey(t.home + "/vm-images"));
        QTRY_VERIFY(model->statusText().contains(unbreakable(formatBytes(200'000'000))));

        // Styled text wrapped just past "…· 1.15": the whole size goes to the next line.
        QmlHarness probe;
        QVERIFY(probe.load(QStringLiteral(
            "Column {\n"
            "  property string lead: 'Hovering: Projects \u00B7 '\n"
            "  property string size: ''\n"
            "  Text { objectName: 'head'; font.pixelSize: 12; textFormat: Text.StyledText\n"
            "         text: Format.escaped(parent.lead + parent.size.split('\u00A0')[0]) }\n"
            "  Text { objectName: 'wrapped'; width: parent.children[0].implicitWidth + 2; font.pixelSize: 12\n"
            "         wrapMode: Text.Wrap; textFormat: Text.StyledText; text: Format.escaped(parent.lead + "
            "parent.size) }\n"
            "}")));
        probe.root()->setProperty("size", unbreakable(formatBytes(1'150'000'000)));
        QQuickItem* head = probe.item("head");
        QQuickItem* wrapped = probe.item("wrapped");
        QTRY_COMPARE(wrapped->property("lineCount").toInt(), 2);
        // The first line ends before the number: it is narrower than the lead with the number.
        QVERIFY2(wrapped->property("contentWidth").toDouble() < head->implicitWidth() - 10,
                 qPrintable(QStringLiteral("%1 vs %2")
                                .arg(wrapped->property("contentWidth").toDouble())
                                .arg(head->implicitWidth())));
        QVERIFY2(h.warnings().isEmpty() && probe.warnings().isEmpty(),
                 qPrintable((h.warnings() + probe.warnings()).join('\n')));
    }

    // By keyboard: the Menu key and Shift+F10 open the cursor row's menu at that row, a folder's
    // with "Zoom In" and "Reveal in Files", a file's with "Reveal in Files" alone. For a screen
    // reader a folder's row zooms in as its press action, as a click does.
    void theCursorRowsMenuOpensByKeys() {
        TestSession t;
        sampleHome(t, [&](Home& home, std::vector<SizeNode>&) {
            const SizeNode big = home.file("big.iso", 300 * MB);
            t.extras.topFiles = {BigFile{big.path, big.bytes, Date::fromUnix(1'700'000'000), FileKind::other}};
        });
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        QQuickItem* list = h.item("exploreList");
        const struct {
            const char* row;
            QStringList entries;
        } rows[] = {{"vm-images", {"Zoom In", "Reveal in Files"}}, {"big.iso", {"Reveal in Files"}}};
        for (const auto& r : rows) {
            const std::string path = t.home + "/" + r.row;
            model->setCursor(ExploreRules::rowKey(path));
            testing::checkRowMenuByKeys(
                h, list, [&] { return rowItem(h, path); }, r.entries);
            if (QTest::currentTestFailed()) return;
        }
        QAccessibleInterface* folder = QAccessible::queryAccessibleInterface(rowItem(h, t.home + "/vm-images"));
        QVERIFY(folder && folder->actionInterface());
        QVERIFY(folder->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        folder->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(postedCallsHandled());
        model->applyPendingRefresh();
        QTRY_COMPARE(model->zoomedPath(), t.home + "/vm-images");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A file has nothing inside to map: its row shows no chevron under the pointer, offers no
    // "Zoom In" and stays put when clicked. Every folder's row does all three, the gate's
    // refusal to move it or not.
    void onlyAFoldersRowZooms() {
        TestSession t;
        sampleHome(t, [&](Home& home, std::vector<SizeNode>&) {
            const SizeNode big = home.file("big.iso", 300 * MB);
            t.extras.topFiles = {BigFile{big.path, big.bytes, Date::fromUnix(1'700'000'000), FileKind::other}};
        });
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        const struct {
            const char* row;
            bool folder;
        } rows[] = {{"vm-images", true}, {"Library", true}, {".cache", true}, {"big.iso", false}};
        for (const bool dark : {false, true})
            for (const auto& r : rows) {
                h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
                const std::string path = t.home + "/" + r.row;
                const int i = model->rows()->indexOfPath(path);
                QVERIFY2(i >= 0, r.row);
                QCOMPARE(model->rows()->value(i, ExploreRows::zoomable).toBool(), r.folder);
                QCOMPARE(model->rows()->value(i, ExploreRows::help).toString().contains("zoom in"), r.folder);
                QQuickItem* row = rowItem(h, path);
                QVERIFY2(row, r.row);
                const auto chevrons = h.items(row, "chevron");
                QCOMPARE(chevrons.size(), 1);
                // Clear of the tick box and the size.
                const QPoint at = row->mapToScene(QPointF(row->width() * 0.5, row->height() / 2)).toPoint();

                QTest::mouseMove(&h.view(), at);
                QTRY_VERIFY2(row->property("hovered").toBool(), r.row);
                // The chevron fades in on a folder's row and never shows on a file's.
                if (r.folder) {
                    QTRY_VERIFY2(chevrons.first()->opacity() > 0, r.row);
                } else {
                    QTest::qWait(300);  // longer than the chevron's fade-in: it must not start
                    QCOMPARE(chevrons.first()->opacity(), 0.0);
                }

                QTest::mouseClick(&h.view(), Qt::RightButton, {}, at);
                QObject* menu = nullptr;
                QTRY_VERIFY((menu = row->property("menu").value<QObject*>()) && menu->property("opened").toBool());
                auto* zoomIn = menu->findChild<QQuickItem*>("zoomInItem");
                QVERIFY(zoomIn);
                QCOMPARE(zoomIn->isVisible(), r.folder);
                QCOMPARE(zoomIn->isEnabled(), r.folder);
                if (!r.folder) h.shoot("explore", "file-menu");
                QMetaObject::invokeMethod(menu, "close");
                QTRY_VERIFY(!menu->property("visible").toBool());

                QTest::mouseClick(&h.view(), Qt::LeftButton, {}, at);
                if (r.folder) {
                    QTRY_COMPARE(model->zoomedPath(), path);
                    model->openCrumb(ExploreRules::rowKey(t.home));
                    QTRY_VERIFY(model->atRoot());
                } else {
                    QVERIFY(postedCallsHandled());
                    model->applyPendingRefresh();
                    QVERIFY(model->atRoot());
                }
                QTest::mouseMove(&h.view(), QPoint(1, 1));
            }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A name too long for two lines of the read-out under the chart is cut in its middle, on two
    // lines; the size after it stays whole, whether the name has spaces to wrap at or none.
    void aLongNameInTheHoverLineKeepsItsSize() {
        TestSession t;
        std::string unbroken, spaced;
        for (int i = 0; i < 9; ++i) {
            unbroken += "archived-backups-" + std::to_string(i) + "-";
            spaced += "Scanned letters " + std::to_string(i) + " ";
        }
        unbroken += "end";
        spaced += "end";
        sampleHome(t, [&](Home& home, std::vector<SizeNode>& top) {
            for (const auto& name : {unbroken, spaced})
                top.push_back(home.folder(name, {home.file(name + "/x", 3 * MB)}));
        });
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        auto* line = h.item("hoverLine");
        QVERIFY(line);
        for (const auto& name : {unbroken, spaced}) {
            model->hoverRow(ExploreRules::rowKey(t.home + "/" + name));
            QTRY_COMPARE(model->hoverName(), displayText(name));
            QTRY_VERIFY(line->property("text").toString().contains(markupEscaped(model->hoverTail())));
            QVERIFY(model->hoverTail().contains(unbreakable(formatBytes(3 * MB))));
            QVERIFY2(!line->property("truncated").toBool(), name.c_str());
            QCOMPARE(line->property("lineCount").toInt(), 2);
            QVERIFY(line->property("contentWidth").toDouble() <= line->width());
            QVERIFY(line->property("text").toString().contains(QChar(0x2026)));  // the name, cut
        }
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            model->hoverRow(ExploreRules::rowKey(t.home + "/" + spaced));
            QTRY_VERIFY(line->property("text").toString().contains(markupEscaped(model->hoverTail())));
            h.shoot("explore", "long-name");
        }
        // A short name is not cut.
        model->hoverRow(ExploreRules::rowKey(t.home + "/vm-images"));
        QTRY_VERIFY(line->property("text").toString().contains("vm-images"));
        QVERIFY(!line->property("text").toString().contains(QChar(0x2026)));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A name too long for one line beside the lead and the size, but not for two, is shown whole,
    // on two lines, with its size; the list's last row is hovered like every row.
    void aNameThatFitsOnTwoLinesIsShownWhole() {
        TestSession t;
        const std::string name = "Scanned letters from the old laptop, 2019";
        sampleHome(
            t,
            [&](Home& home, std::vector<SizeNode>& top) {
                top.push_back(home.folder(name, {home.file(name + "/x", 3 * MB)}));
            },
            4'096);
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        auto* line = h.item("hoverLine");
        QVERIFY(line);
        model->hoverRow(ExploreRules::rowKey(t.home + "/" + name));
        QTRY_VERIFY(line->property("text").toString().contains(markupEscaped(model->hoverTail())));
        QVERIFY(line->property("text").toString().contains(markupEscaped(QString::fromStdString(name))));
        QVERIFY(!line->property("text").toString().contains(QChar(0x2026)));
        QCOMPARE(line->property("lineCount").toInt(), 2);
        QVERIFY(!line->property("truncated").toBool());
        model->hoverRow({});

        auto* rest = h.item("restRow");
        QVERIFY(rest && rest->isVisible());
        // A screen reader reads it after the rows, where it is drawn.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(h.item("exploreList"));
        QVERIFY(list);
        int restAt = -1;
        int lastRowAt = -1;
        for (int i = 0; i < list->childCount(); ++i) {
            const QObject* read = list->child(i) ? list->child(i)->object() : nullptr;
            if (read == rest)
                restAt = i;
            else if (read && QByteArray(read->metaObject()->className()).startsWith("ExploreRowView"))
                lastRowAt = i;
        }
        QVERIFY2(lastRowAt >= 0 && restAt > lastRowAt, qPrintable(QStringLiteral("%1 %2").arg(restAt).arg(lastRowAt)));
        QTest::mouseMove(&h.view(), rest->mapToScene(QPointF(rest->width() / 2, rest->height() / 2)).toPoint());
        QTRY_VERIFY(model->restLit());
        QTRY_VERIFY(model->chartHovered() >= 0);
        QCOMPARE(model->segments()[std::size_t(model->chartHovered())].path, std::nullopt);
        QCOMPARE(model->hoverLead() + model->hoverName(), "Hovering: " + model->restLabel() + " in your home folder");
        auto* wash = rest->parentItem()->findChild<QQuickItem*>("rowHighlight");
        QVERIFY(wash);
        QTRY_VERIFY(wash->property("washOpacity").toDouble() > 0);
        QTest::mouseMove(&h.view(), QPoint(1, 1));
        QTRY_VERIFY(!model->restLit());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Below the top level too, the read-out holds the whole path on up to two lines, and a path
    // too long for two is cut only as much as two lines need: its folder gives way first, then
    // the name is cut in its middle, keeping its start and its end, whatever the width the window
    // leaves the chart.
    void aPathIsReadOutWholeOnTwoLinesAtEveryLevel() {
        TestSession t;
        const std::string longName =
            "Annual report of the regional allotment society for the years 2019 to 2023 with appendices final v2.pdf";
        const std::string twoLines = "Scanned letters from the old laptop, 2019.zip";
        QCOMPARE(longName.size(), std::size_t(103));
        sampleHome(t, [&](Home& home, std::vector<SizeNode>& top) {
            // Files are listed from the scan's large files, beside the folder's tree.
            SizeNode documents = home.folder("Documents", {});
            for (const auto& [name, bytes] : {std::pair{longName, 367 * MB}, std::pair{twoLines, 40 * MB}}) {
                const SizeNode file = home.file("Documents/" + name, bytes);
                t.extras.topFiles.push_back(BigFile{file.path, bytes, Date::fromUnix(1'700'000'000), FileKind::other});
                documents.bytes += bytes;
            }
            top.push_back(std::move(documents));
        });
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        model->zoomInto(ExploreRules::rowKey(t.home + "/Documents"));
        QTRY_COMPARE(model->zoomedPath(), t.home + "/Documents");
        auto* stage = h.item("mapStage");
        QTRY_VERIFY(stage->opacity() == 1.0 && stage->scale() == 1.0);  // the zoom has settled
        auto* line = h.item("hoverLine");
        // The name as the read-out shows it, between its strong marks.
        const auto shownName = [&] {
            const QString text = line->property("text").toString();
            const auto from = text.indexOf("<b>") + 3;
            return text.mid(from, text.indexOf("</b>") - from);
        };
        const QString ellipsis(QChar(0x2026));
        for (const int width : {900, 640}) {
            h.root()->setWidth(width);
            for (const auto& name : {twoLines, longName}) {
                model->hoverRow(ExploreRules::rowKey(t.home + "/Documents/" + name));
                QTRY_VERIFY(line->property("text").toString().contains(markupEscaped(model->hoverTail())));
                const QString path = markupEscaped("Documents \u203A " + QString::fromStdString(name));
                const QString shown = shownName();
                const QString where = QStringLiteral("%1 at %2 px: %3").arg(name.c_str()).arg(width).arg(shown);
                QVERIFY2(line->property("lineCount").toInt() <= 2, qPrintable(where));
                QVERIFY2(!line->property("truncated").toBool(), qPrintable(where));
                if (name == twoLines) {
                    QVERIFY2(shown == path, qPrintable(where));
                    continue;
                }
                // Too long for two lines: the folder gone, both ends of the name kept, the cut in
                // between, and two full lines.
                QCOMPARE(line->property("lineCount").toInt(), 2);
                const QString gone = ellipsis + " \u203A ";
                QVERIFY2(shown.startsWith(gone + markupEscaped("Annual report of the")), qPrintable(where));
                const QString cutName = shown.mid(gone.size());
                QVERIFY2(cutName.contains(ellipsis), qPrintable(where));
                const auto cutAt = cutName.indexOf(ellipsis);
                const QString whole = markupEscaped(QString::fromStdString(name));
                QVERIFY2(whole.startsWith(cutName.left(cutAt)) && whole.endsWith(cutName.mid(cutAt + 1)),
                         qPrintable(where));
                QVERIFY2(shown.endsWith("final v2.pdf"), qPrintable(where));
                // More than one line's worth of the path: it was cut to one line before.
                QVERIFY2(shown.size() > path.size() / 2, qPrintable(where));
            }
        }
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            QTRY_VERIFY(line->property("text").toString().contains(ellipsis));
            h.shoot("explore", "long-path");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Three levels down, a long file name keeps its start and its end at every window size: the
    // folders give way first, and the name is cut in its middle only once they are gone. The
    // read-out under the chart widens with the window (the screen's width in a window 900, 1400
    // and 1920 px wide, less the sidebar's 212 and its 1 px rule), and the list keeps its own.
    void theReadOutKeepsTheNameAtEveryWindowSize() {
        TestSession t;
        const std::string name =
            "Annual report of the regional allotment society for the years 2019 to 2023 with appendices final v3.pdf";
        QCOMPARE(name.size(), std::size_t(103));
        const std::string deep = "Documents/Reports/2024";
        sampleHome(t, [&](Home& home, std::vector<SizeNode>& top) {
            const SizeNode file = home.file(deep + "/" + name, 367 * MB);
            t.extras.topFiles.push_back(BigFile{file.path, file.bytes, Date::fromUnix(1'700'000'000), FileKind::other});
            SizeNode year = home.folder(deep, {});
            year.bytes = file.bytes;
            SizeNode reports = home.folder("Documents/Reports", {year});
            top.push_back(home.folder("Documents", {reports}));
        });
        QmlHarness h;
        ExploreModel* model = nullptr;
        openScreen(h, t, model);
        QVERIFY(model);
        model->zoomInto(ExploreRules::rowKey(t.home + "/" + deep));
        QTRY_COMPARE(model->zoomedPath(), t.home + "/" + deep);
        auto* stage = h.item("mapStage");
        QTRY_VERIFY(stage->opacity() == 1.0 && stage->scale() == 1.0);
        auto* line = h.item("hoverLine");
        auto* list = h.item("exploreListCard");
        QVERIFY(line && list);
        const QString ellipsis(QChar(0x2026));
        const QString whole = markupEscaped(QString::fromStdString(name));
        const QString path = markupEscaped("Documents \u203A Reports \u203A 2024 \u203A ") + whole;
        const auto shownName = [&] {
            const QString text = line->property("text").toString();
            const auto from = text.indexOf("<b>") + 3;
            return text.mid(from, text.indexOf("</b>") - from);
        };
        qreal widthBefore = 0;
        for (const int width : {687, 1187, 1707}) {
            h.root()->setWidth(width);
            model->hoverRow(ExploreRules::rowKey(t.home + "/" + deep + "/" + name));
            QTRY_VERIFY(line->property("text").toString().contains(markupEscaped(model->hoverTail())));
            QTRY_VERIFY(line->width() >= widthBefore);
            const QString shown = shownName();
            const QString where = QStringLiteral("at %1 px, %2 px wide: %3").arg(width).arg(line->width()).arg(shown);
            QVERIFY2(line->property("lineCount").toInt() <= 2, qPrintable(where));
            QVERIFY2(!line->property("truncated").toBool(), qPrintable(where));
            QVERIFY2(list->width() >= list->property("narrowest").toReal(), qPrintable(where));
            // The name keeps its start and its end; what is cut is folders first, then its middle.
            QVERIFY2(shown.endsWith(markupEscaped("final v3.pdf")), qPrintable(where));
            QVERIFY2(shown == path || shown.contains(ellipsis + " \u203A "), qPrintable(where));
            const QString kept = shown.mid(shown.lastIndexOf(" \u203A ") + 3);
            QVERIFY2(kept == whole || (kept.startsWith(markupEscaped("Annual report of the")) &&
                                       whole.startsWith(kept.left(kept.indexOf(ellipsis))) &&
                                       whole.endsWith(kept.mid(kept.indexOf(ellipsis) + 1))),
                     qPrintable(where));
            if (width == 687) QVERIFY2(kept != whole, qPrintable(where));  // the name cut, once its folders are gone
            QVERIFY2(line->width() <= 320, qPrintable(where));             // the chart column's width at most
            widthBefore = line->width();
            h.shoot("explore", qPrintable(QStringLiteral("deep-path-%1").arg(width)));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // At the width the main window opens with (1080, less the sidebar's 212 and its 1 px rule),
    // the footer says what is ticked on one line beside both of its buttons, each in full.
    void theFooterKeepsToOneLineAtTheDefaultWidth() {
        TestSession t;
        sampleHome(t, [&](Home& home, std::vector<SizeNode>& top) {
            top.push_back(home.folder("Recordings", {home.file("Recordings/take.wav", 314'600'000)}));
        });
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("ExploreScreen { width: 867; height: 640 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<ExploreModel*>();
        QVERIFY(model);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        model->applyPendingRefresh();
        auto* status = h.item("exploreStatus");
        QVERIFY(status);
        const auto oneLine = [&](const char* what) {
            QTRY_VERIFY2(status->width() >= status->implicitWidth(), what);
            QTRY_COMPARE(status->property("lineCount").toInt(), 1);
            QVERIFY2(!status->property("truncated").toBool(), what);
            for (const char* button : {"revealButton", "moveButton"}) {
                auto* item = h.item(button);
                QVERIFY2(item && item->width() >= item->implicitWidth(), button);
            }
        };
        QCOMPARE(model->statusText(), QString("Tick items to move them to the Trash"));
        oneLine("the hint");
        if (QTest::currentTestFailed()) return;
        model->toggle(ExploreRules::rowKey(t.home + "/Recordings"));
        QTRY_VERIFY(model->ready());
        QCOMPARE(model->statusText(), "1 selected \u00B7 " + unbreakable(formatBytes(314'600'000)));
        QCOMPARE(model->moveText(), "Move " + formatBytes(314'600'000) + " to Trash\u2026");
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            oneLine("the selection");
            if (QTest::currentTestFailed()) return;
            h.shoot("explore", "selected");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The footer's buttons keep their places whatever the move button's figure, at the window's
    // smallest and at the width it opens with: Reveal stays put, and Move grows to the left, its
    // right end where it was: a click aimed at either after a tick lands on it.
    void theFooterButtonsStayPutAsTicksChange_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("smallest window") << 687;
        QTest::newRow("default window") << 867;
    }
    void theFooterButtonsStayPutAsTicksChange() {
        TestSession t;
        sampleHome(t, [&](Home& home, std::vector<SizeNode>& top) {
            top.push_back(home.folder("Archive", {home.file("Archive/disk.img", 987'650 * MB)}));
        });
        QmlHarness h;
        QFETCH(int, width);
        QVERIFY2(h.load(QStringLiteral("ExploreScreen { width: %1; height: 555 }").arg(width)),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<ExploreModel*>();
        QVERIFY(model);
        h.root()->setProperty("hasAccess", true);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        model->applyPendingRefresh();
        QVERIFY(model->hasTree());
        const auto places = [&] {
            const QRectF move = h.placeOf("moveButton");
            return QList<qreal>{move.right(), move.top(), h.placeOf("revealButton").left(),
                                h.placeOf("revealButton").top()};
        };
        const QList<qreal> before = places();
        const struct {
            const char* tick;
            QString moveText;
        } steps[] = {
            {".cache", QStringLiteral("Move 30 MB to Trash\u2026")},
            {"vm-images", QStringLiteral("Move 230 MB to Trash\u2026")},
            {"Archive", QStringLiteral("Move 987.88 GB to Trash\u2026")},
        };
        for (const auto& step : steps) {
            model->toggle(ExploreRules::rowKey(t.home + "/" + step.tick));
            // While the tick is checked the footer says "checking…": the buttons stay put then too.
            QVERIFY(!model->ready());
            QVERIFY(model->statusText().contains(QStringLiteral("checking")));
            QCOMPARE(places(), before);
            QTRY_COMPARE(model->moveText(), step.moveText);
            QTRY_VERIFY(model->ready());
            QCOMPARE(h.item("moveButton")->property("text").toString(), step.moveText);
            QCOMPARE(places(), before);
        }
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("explore", QStringLiteral("footer-widest-%1").arg(width));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    void theScreenInLightAndDark() {
        TestSession t;
        sampleHome(t);
        const std::string top = t.dir.path().toStdString();
        fs::create_directories(top + "/sys/tools");
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("ExploreScreen { width: 900; height: 640 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<ExploreModel*>();
        QVERIFY(model);
        model->setDiskFolders({top + "/sys"}, top + "/users");
        h.root()->setProperty("hasAccess", true);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        model->applyPendingRefresh();
        QVERIFY(model->hasTree());

        // A click on an arc of the chart zooms into it.
        auto* chart = h.item("ringChart");
        QVERIFY(chart);
        const auto& arcs = model->segments();
        const auto documents =
            std::find_if(arcs.begin(), arcs.end(), [&](const auto& s) { return s.path == t.home + "/Projects"; });
        QVERIFY(documents != arcs.end());
        const double middle = 2 * std::numbers::pi * (documents->start + documents->end) / 2 - std::numbers::pi / 2;
        const double radius = std::min(chart->width(), chart->height()) / 2 * 0.55;
        const QPointF at = chart->mapToScene(
            QPointF(chart->width() / 2 + radius * std::cos(middle), chart->height() / 2 + radius * std::sin(middle)));
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, at.toPoint());
        QTRY_COMPARE(model->zoomedPath(), t.home + "/Projects");
        model->openCrumb(ExploreRules::rowKey(t.home));
        QTRY_VERIFY(model->atRoot());

        // Only another zoomed folder fades the map in; a rescan of the shown one draws it at once.
        auto* stage = h.item("mapStage");
        QVERIFY(stage);
        QTRY_VERIFY(stage->opacity() == 1.0 && stage->scale() == 1.0);  // the zoom transition settles
        const struct {
            const char* change;
            std::function<void()> make;
            bool fades;
        } changes[] = {
            {"rescan", [&] { t.scan({}); }, false},
            {"zoom", [&] { model->zoomInto(ExploreRules::rowKey(t.home + "/Projects")); }, true},
        };
        for (const auto& c : changes) {
            std::optional<double> opacity;
            const auto seen = QObject::connect(model, &ExploreModel::mapChanged, stage,
                                               [&] { opacity = stage->opacity(); });  // after the view's handler
            c.make();
            QTRY_VERIFY2(opacity.has_value(), c.change);
            QObject::disconnect(seen);
            QVERIFY2((*opacity < 1) == c.fades, c.change);
            QTRY_VERIFY(stage->opacity() == 1.0 && stage->scale() == 1.0);
        }
        model->openCrumb(ExploreRules::rowKey(t.home));
        QTRY_VERIFY(model->atRoot());

        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            model->applyPendingRefresh();
            QTest::qWait(1000);  // the zoom transition settles
            h.shoot("explore", "home");

            model->zoomInto(ExploreRules::rowKey(t.home + "/Projects"));
            QTRY_COMPARE(model->zoomedPath(), t.home + "/Projects");
            model->pointChart(0);
            QTest::qWait(1000);  // the zoom transition settles
            h.shoot("explore", "zoomed");
            model->pointChart(-1);
            model->openCrumb(ExploreRules::rowKey(t.home));
            QTRY_VERIFY(model->atRoot());

            model->setWholeDisk(true);
            QTRY_VERIFY(!model->loading());
            QTest::qWait(1000);  // the ring's transition settles
            h.shoot("explore", "whole-disk");
            model->setWholeDisk(false);
            model->applyPendingRefresh();

            model->toggle(ExploreRules::rowKey(t.home + "/project"));
            QTRY_VERIFY(model->ready());
            model->requestMove();
            QTRY_VERIFY(model->pick()->confirming());
            h.shoot("explore", "confirm");
            model->pick()->cancel();
            model->toggle(ExploreRules::rowKey(t.home + "/project"));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(ExploreTest)
#include "explore_test.moc"
