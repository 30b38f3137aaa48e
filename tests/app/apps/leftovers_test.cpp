// SPDX-License-Identifier: GPL-3.0-or-later
// The Leftovers page over a real session: ticks across rescans, focus requests, the frozen
// confirmation, clear and undo, and the page's pictures.

#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "app/components/navigation/navigation.h"
#include "app/shell/shell_rules.h"
#include "app/views/apps/leftovers_model.h"
#include "core/rules/rule_book.h"
#include "qml_harness.h"
#include "recording_file_manager.h"
#include "row_menu_keys.h"
#include "tab_chain.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;

namespace {

constexpr std::int64_t MB = 1'000'000;

// A session whose scans find the hits a test sets, with an app inventory in which no app is
// installed, so every "appLeftovers" hit is a leftover of a removed app.
struct LeftoverHome {
    TestSession t{std::function<void(QuillmoorSession::Deps&)>([](QuillmoorSession::Deps& d) {
        d.inventory = [](const QuillmoorSession::InventoryRequest&) { return std::optional(std::vector<AppInfo>{}); };
    })};

    LeftoverHome() { t.book->rules.push_back(rule("appLeftovers", ".var/app/*", CleanAction::trash, Safety::review)); }

    Hit left(const std::string& id, std::int64_t bytes) { return t.hit("appLeftovers", ".var/app/" + id, bytes); }
    void name(const std::string& id, const std::string& name) { t.session->recordTrashed(id, name); }
    bool exists(const std::string& id) const {
        return QFileInfo::exists(QString::fromStdString(t.home + "/.var/app/" + id));
    }
};

// Scans and waits for the apps check after it.
#define SCAN(fixture, ...)                                                                              \
    do {                                                                                                \
        (fixture).t.scan(__VA_ARGS__);                                                                  \
        QTRY_VERIFY((fixture).t.session->inventoryIsCurrent() && !(fixture).t.session->checkingApps()); \
    } while (0)

QStringList rowKeys(LeftoversModel& vm) {
    QStringList keys;
    for (int i = 0; i < vm.rows()->count(); ++i) keys << vm.rows()->key(i);
    return keys;
}

// The page at 720 × 640 on the fixture's session; `vm` is its model, null when it did not load.
void loadPage(QmlHarness& h, LeftoverHome& f, LeftoversModel*& vm) {
    QVERIFY2(h.load(QStringLiteral("LeftoversPage { width: 720; height: 640 }")), qPrintable(h.warnings().join('\n')));
    h.root()->setProperty("session", QVariant::fromValue<QObject*>(f.t.session.get()));
    vm = h.root()->property("model").value<LeftoversModel*>();
}

// The page over one leftover of "Gone" (20 MB), scanned and shown: `vm` is the page's model.
void loadGonesPage(QmlHarness& h, LeftoverHome& f, LeftoversModel*& vm) {
    f.name("org.example.Gone", "Gone");
    SCAN(f, {f.left("org.example.Gone", 20 * MB)});
    loadPage(h, f, vm);
    QVERIFY(vm);
    vm->applyPendingRefresh();
}

}  // namespace

class LeftoversTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // An unnamed group starts unticked; a hand-set tick, either way, outlives rescans that rebuild
    // the groups.
    void ticksSurviveRescans() {
        LeftoverHome f;
        f.name("org.example.Named", "Named");
        const auto hits = std::vector{f.left("org.example.Named", 70 * MB), f.left("org.example.Nameless", 30 * MB)};
        SCAN(f, hits);
        LeftoversModel vm;
        vm.setSession(f.t.session.get());
        vm.applyPendingRefresh();
        QCOMPARE(rowKeys(vm), (QStringList{"org.example.Named", "org.example.Nameless"}));
        QVERIFY(vm.isTicked("org.example.Named"));
        QVERIFY(!vm.isTicked("org.example.Nameless"));
        QCOMPARE(vm.rows()->value(1, LeftoverRows::detail).toString(),
                 QString("Couldn't match an app name · review before clearing"));
        QCOMPARE(vm.clearText(), QString("Clear selected · 70 MB"));

        vm.tapGroup("org.example.Nameless");
        vm.toggleGroup("org.example.Named");
        SCAN(f, hits);
        vm.applyPendingRefresh();
        QVERIFY(vm.isTicked("org.example.Nameless"));
        QVERIFY(!vm.isTicked("org.example.Named"));
        QCOMPARE(vm.clearText(), QString("Clear selected · 30 MB"));
        QCOMPARE(vm.cursor(), QString("org.example.Nameless"));
    }

    // A request whose id differs in case finds its small group: it unfolds, ticks it, takes the
    // cursor and the focus, and is cleared. One for an app without groups waits for an apps check
    // begun after it, then says nothing was left, by the app's recorded name.
    void focusRequests() {
        LeftoverHome f;
        std::vector<Hit> hits{f.left("org.example.Big", 60 * MB)};
        for (int i = 0; i < 6; ++i) hits.push_back(f.left("org.example.Small" + std::to_string(i), 10 * MB));
        SCAN(f, hits);
        LeftoversModel vm;
        vm.setSession(f.t.session.get());
        QSignalSpy scrolled(&vm, &LeftoversModel::scrollToRow);
        vm.setFocusRequest(LeftoverRules::Focus{"ORG.EXAMPLE.small3", Date::now()});
        vm.applyPendingRefresh();
        QVERIFY(!vm.focusRequest());
        QVERIFY(vm.smallExpanded());
        QVERIFY(vm.isTicked("org.example.Small3"));
        QCOMPARE(vm.cursor(), QString("org.example.Small3"));
        QVERIFY(vm.listFocused());
        QTRY_COMPARE(scrolled.size(), 1);
        QCOMPARE(scrolled[0][0].toInt(), rowKeys(vm).indexOf("org.example.Small3"));

        f.name("org.example.Gone", "Gone Player");
        const Date started = *f.t.session->inventoryScanStarted();
        vm.setFocusRequest(LeftoverRules::Focus{"org.example.gone", started.adding(100)});
        vm.applyPendingRefresh();
        f.t.clockSeconds += 10;
        SCAN(f, hits);  // began before the request: it waits
        vm.applyPendingRefresh();
        QVERIFY(vm.focusRequest());
        QCOMPARE(vm.nothingLeft(), QString());
        f.t.clockSeconds += 100;
        SCAN(f, hits);
        vm.applyPendingRefresh();
        QVERIFY(!vm.focusRequest());
        QCOMPARE(vm.nothingLeft(), QString("Gone Player"));
    }

    // A leftover no clean can take (a program's socket holds it) is listed with what stays and why,
    // in the line Cleanup's rows use, its box off and never ticked, and it counts in no total; a
    // clear of a group that holds one takes the rest and leaves it. With the shipped rule.
    void aLockedLeftoverIsShownWithItsReasonAndNeverTaken() {
        LeftoverHome f;
        for (auto& rule : f.t.book->rules)
            if (rule.id == "appLeftovers") rule = *RuleBook::bundled().rule("appLeftovers");
        f.name("org.example.Held", "Held");
        f.name("org.example.Mixed", "Mixed");
        const auto locked = [&](const std::string& relative) {
            Hit hit = f.t.hit("appLeftovers", relative, 4096);
            hit.unremovableBytes = 4096;
            hit.hold = platform::Hold{platform::HoldCause::special, "bus", S_IFSOCK, 1};
            return hit;
        };
        const std::vector<Hit> hits{locked(".var/app/org.example.Held"), f.left("org.example.Mixed", 30 * MB),
                                    locked(".config/org.example.Mixed")};
        SCAN(f, hits);
        LeftoversModel vm;
        vm.setSession(f.t.session.get());
        vm.applyPendingRefresh();
        QCOMPARE(rowKeys(vm), (QStringList{"org.example.Mixed", "org.example.Held"}));
        const QString stuck = QStringLiteral(
            "4 KB can't be removed: \u201cbus\u201d inside is a socket a program may "
            "be listening on");
        QCOMPARE(vm.rows()->value(1, LeftoverRows::stuckText).toString(), stuck);
        QCOMPARE(vm.rows()->value(1, LeftoverRows::tickable).toBool(), false);
        QCOMPARE(vm.rows()->value(1, LeftoverRows::checkState).toString(), QString("off"));
        QCOMPARE(vm.rows()->value(1, LeftoverRows::sizeText).toString(), QString("\u2014"));
        QVERIFY(!vm.isTicked("org.example.Held"));
        vm.tapGroup("org.example.Held");
        vm.toggleGroup("org.example.Held");
        vm.listKey(LeftoversModel::KeySpace);
        QVERIFY(!vm.isTicked("org.example.Held"));
        QCOMPARE(vm.rows()->value(1, LeftoverRows::checkState).toString(), QString("off"));
        // The group with one it can take: ticked, its line says what stays, its size is what goes.
        QVERIFY(vm.isTicked("org.example.Mixed"));
        QCOMPARE(vm.rows()->value(0, LeftoverRows::tickable).toBool(), true);
        QCOMPARE(vm.rows()->value(0, LeftoverRows::stuckText).toString(), stuck);
        QCOMPARE(vm.rows()->value(0, LeftoverRows::sizeText).toString(), QString("30 MB"));
        QCOMPARE(vm.totalText(), QString("30 MB"));
        QCOMPARE(vm.clearText(), QString("Clear selected · 30 MB"));
        QCOMPARE(vm.countText(), QString("1 app · everything goes to the Trash, undo for 7 days"));

        vm.requestClear();
        QVERIFY(vm.pick()->confirming());
        QCOMPARE(vm.pick()->confirm()->count(), 1);
        f.t.hits = {hits[0], hits[2]};
        vm.pick()->move();
        QTRY_VERIFY(!vm.busy());
        QVERIFY(!f.exists("org.example.Mixed"));
        QVERIFY(f.exists("org.example.Held"));
        QVERIFY(QFileInfo::exists(QString::fromStdString(f.t.home + "/.config/org.example.Mixed")));
        QCOMPARE(vm.pick()->outcome()->text(), QString("Moved leftovers of 1 app to the Trash · 30 MB"));
    }

    // The sheet's items are what moves: a rescan that adds a group while it is open moves nothing
    // the user did not see. Then Undo puts the batch back.
    void confirmedItemsAreFrozen() {
        LeftoverHome f;
        f.name("org.example.One", "One");
        f.name("org.example.Late", "Late");
        SCAN(f, {f.left("org.example.One", 20 * MB)});
        LeftoversModel vm;
        vm.setSession(f.t.session.get());
        vm.applyPendingRefresh();
        TrashSoundPlayer sound{[] {}};
        vm.pick()->setSound(&sound);
        vm.requestClear();
        QVERIFY(vm.pick()->confirming());
        QCOMPARE(vm.pick()->confirm()->count(), 1);

        SCAN(f, {f.left("org.example.One", 20 * MB), f.left("org.example.Late", 90 * MB)});
        vm.applyPendingRefresh();
        QVERIFY(vm.isTicked("org.example.Late"));  // ticked by default under the open sheet
        QCOMPARE(vm.pick()->confirm()->count(), 1);
        f.t.hits = {f.left("org.example.Late", 90 * MB)};
        vm.pick()->move();
        QTRY_VERIFY(!vm.busy());
        QVERIFY(!f.exists("org.example.One"));
        QVERIFY(f.exists("org.example.Late"));
        QCOMPARE(sound.played(), 1);
        QTRY_COMPARE(vm.pick()->state(), QString("pick"));
        QCOMPARE(vm.pick()->outcome()->text(), QString("Moved leftovers of 1 app to the Trash · 20 MB"));
        QCOMPARE(vm.pick()->outcome()->actionTitle(), QString("Undo"));

        vm.pick()->undo();
        QTRY_VERIFY(!vm.busy());
        QTRY_VERIFY(f.exists("org.example.One"));
        QCOMPARE(vm.pick()->outcome()->text(), QString("Put 1 item back where it was"));
        QCOMPARE(sound.played(), 1);  // no sound for an undo
    }

    // An automatic clean that becomes the session's last batch takes Undo away from the strip; an
    // Undo pressed before the page noticed puts back nothing of the other clean.
    void undoOnlyTheLeftoversBatch() {
        LeftoverHome f;
        f.name("org.example.One", "One");
        const auto cache = f.t.hit("caches", ".cache/thumbs", 5 * MB);
        SCAN(f, {f.left("org.example.One", 20 * MB), cache});
        LeftoversModel vm;
        vm.setSession(f.t.session.get());
        vm.applyPendingRefresh();
        vm.requestClear();
        f.t.hits = {cache};
        vm.pick()->move();
        QTRY_VERIFY(!vm.busy());
        QVERIFY(vm.pick()->outcome()->hasAction());

        // The page has not looked at the session since: its strip still offers Undo.
        QTRY_VERIFY(f.t.session->phase().is(QuillmoorSession::Phase::Kind::ready) &&
                    f.t.session->actionsRunning() == 0);
        const CleanReport other = QCoro::waitFor(f.t.session->autoClean({"caches"}));
        QVERIFY(other.cleanedIDs.contains(cache.path));
        vm.pick()->undo();
        QVERIFY(!vm.busy());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(cache.path)));
        QVERIFY(!f.exists("org.example.One"));
        QCOMPARE(vm.pick()->outcome()->text(), QString("Moved leftovers to the Trash"));
        QVERIFY(!vm.pick()->outcome()->hasAction());
    }

    // A group's Reveal selects all of its items in one file-manager window: one request.
    void aGroupIsRevealedInOneRequest() {
        LeftoverHome f;
        f.name("org.example.Two", "Two");
        const Hit data = f.left("org.example.Two", 20 * MB);
        const Hit settings = f.t.hit("appLeftovers", ".config/org.example.Two", 1 * MB);
        SCAN(f, {data, settings});
        LeftoversModel vm;
        RecordingFileManager files;
        vm.setFileManager(&files);
        vm.setSession(f.t.session.get());
        vm.applyPendingRefresh();
        QCOMPARE(rowKeys(vm), QStringList{"org.example.Two"});
        vm.reveal(QStringLiteral("org.example.Two"));
        QTRY_COMPARE(files.requests.size(), std::size_t(1));
        auto asked = files.requests.front();
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, (std::vector<std::string>{settings.path, data.path}));
    }

    // By keyboard: the Menu key and Shift+F10 open the cursor group's menu at its row.
    void theCursorRowsMenuOpensByKeys() {
        LeftoverHome f;
        QmlHarness h;
        LeftoversModel* vm = nullptr;
        loadGonesPage(h, f, vm);
        if (QTest::currentTestFailed()) return;
        QQuickItem* list = h.item("leftoversList");
        list->forceActiveFocus();
        QTRY_COMPARE(vm->cursor(), QString("org.example.Gone"));  // focus brings the cursor to the first row
        const auto row = [&] { return h.items(h.root(), "tap-org.example.Gone").value(0)->parentItem()->parentItem(); };
        testing::checkRowMenuByKeys(h, list, row, {"Reveal in Files"});
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // By keyboard, the last leftovers moved to the Trash: the list goes, and the keyboard it held
    // goes on to the strip of the move, never staying in a list no one sees.
    void theKeyboardOutlivesTheLastRow() {
        LeftoverHome f;
        QmlHarness h;
        LeftoversModel* vm = nullptr;
        loadGonesPage(h, f, vm);
        if (QTest::currentTestFailed()) return;
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        QQuickItem* list = h.item("leftoversList");
        list->forceActiveFocus(Qt::TabFocusReason);
        QTRY_COMPARE(vm->cursor(), QString("org.example.Gone"));
        QVERIFY(vm->isTicked("org.example.Gone"));
        h.item("leftoversClear")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(vm->pick()->confirming());
        QTRY_VERIFY(h.view().activeFocusItem() && h.view().activeFocusItem()->objectName() != "leftoversClear");
        f.t.hits = {};                               // the rescan after the move finds it gone
        QTest::keyClick(&h.view(), Qt::Key_Return);  // Move to Trash, the default
        QTRY_VERIFY(!vm->pick()->confirming());
        QTRY_COMPARE(vm->state(), QString("none"));
        QTRY_COMPARE(vm->pick()->state(), QString("pick"));
        const auto holder = [&] { return h.view().activeFocusItem(); };
        // Its Undo, or Dismiss while Undo waits for the rescan the move started.
        QTRY_VERIFY(holder() && h.item("leftoversOutcome")->isAncestorOf(holder()));
        QVERIFY(holder()->isVisible() && holder()->activeFocusOnTab());
        QCOMPARE(testing::unnamed({holder()}), QStringList());
        QTRY_VERIFY(!f.t.session->isBusy());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // "Removed about …" moves on with the shell's minute ticks; under a minute it says "just now",
    // which a tick a minute keeps true.
    void removedTimesMoveOnEachMinute() {
        LeftoverHome f;
        f.name("org.example.Gone", "Gone");
        SCAN(f, {f.left("org.example.Gone", 20 * MB)});
        QmlHarness h;
        LeftoversModel* vm = nullptr;
        loadPage(h, f, vm);
        QVERIFY(vm);
        Navigation navigation;
        h.root()->setProperty("navigation", QVariant::fromValue<QObject*>(&navigation));
        auto seconds = std::make_shared<std::atomic<qint64>>(1'750'000'006);
        vm->setNow([seconds] { return QDateTime::fromSecsSinceEpoch(seconds->load()); });
        QTRY_COMPARE(vm->state(), QString("list"));
        const auto detail = [vm] { return vm->rows()->value(0, LeftoverRows::detail).toString(); };
        QTRY_COMPARE(detail(), QString("Removed just now · 1 place"));
        seconds->store(1'750'000'030);
        navigation.tickMinute();
        QTRY_COMPARE(detail(), QString("Removed just now · 1 place"));
        seconds->store(1'750'000'130);
        navigation.tickMinute();
        QTRY_COMPARE(detail(), QString("Removed about 2 minutes ago · 1 place"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The page light and dark: a removed Flatpak without a recorded name beside named ones, and
    // many small groups folded, then unfolded.
    void pictures() {
        LeftoverHome f;
        f.name("org.gnome.Builder", "Builder");
        f.name("com.spotify.Client", "Spotify");
        f.name("org.example.Écrire", "écrire");
        std::vector<Hit> hits{f.left("org.gnome.Builder", 1'400 * MB), f.left("com.spotify.Client", 320 * MB),
                              f.left("io.github.Unrecorded", 75 * MB), f.left("org.example.Écrire", 60 * MB)};
        for (int i = 0; i < 8; ++i) {
            const std::string id = "org.small.App" + std::to_string(i);
            f.name(id, "Small tool " + std::to_string(i));
            hits.push_back(f.left(id, (9 - i) * MB));
        }
        SCAN(f, hits);

        QmlHarness h;
        LeftoversModel* vm = nullptr;
        loadPage(h, f, vm);
        QVERIFY(vm);
        vm->setNow([] { return QDateTime::fromSecsSinceEpoch(1'750'000'000 + 3 * 86'400); });
        QTRY_COMPARE(vm->state(), QString("list"));
        QCOMPARE(rowKeys(*vm).size(), 5);  // four big, one small row
        QVERIFY(!vm->isTicked("io.github.Unrecorded"));
        QTest::qWait(700);  // rows and figures fade in
        for (bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("leftovers", "folded");
        }
        QVERIFY(h.click("tap-small"));
        QTRY_COMPARE(rowKeys(*vm).size(), 13);
        QTest::qWait(700);  // the rows just shown fade in
        QVERIFY(vm->listKey(LeftoversModel::KeyDown));
        for (bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("leftovers", "unfolded");
        }
        QVERIFY(h.click("leftoversClear"));
        QTRY_VERIFY(vm->pick()->confirming());
        for (bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("leftovers", "confirm");
        }
        // The strip of the move, with its Undo.
        vm->pick()->move();
        QTRY_VERIFY(!vm->busy());
        QTRY_COMPARE(vm->pick()->state(), QString("pick"));
        for (bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("leftovers", "moved");
        }
        QTRY_VERIFY(!f.t.session->isBusy());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // With nothing left over, the page says so in its middle, light and dark.
    void theEmptyPageIsCentred() {
        LeftoverHome f;
        SCAN(f, {});
        QmlHarness h;
        LeftoversModel* vm = nullptr;
        loadPage(h, f, vm);
        QVERIFY(vm);
        QTRY_COMPARE(vm->state(), QString("none"));
        const auto found = h.items(h.root(), "leftoversNone");
        QCOMPARE(found.size(), 1);
        // Layouts place their items at the next polish, not when the state changes.
        const auto centre = [&] {
            return found.front()->mapRectToItem(h.root(), found.front()->boundingRect()).center();
        };
        QTRY_VERIFY2(std::abs(centre().x() - 360) <= 1, qPrintable(QString::number(centre().x())));
        QVERIFY2(std::abs(centre().y() - 320) <= 40, qPrintable(QString::number(centre().y())));
        for (bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("leftovers", "none");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(LeftoversTest)
#include "leftovers_test.moc"
