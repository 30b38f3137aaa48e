// SPDX-License-Identifier: GPL-3.0-or-later
#include <qcoro/qcorotask.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_style.h"
#include "app/tray/free_space.h"
#include "app/tray/popover_model.h"
#include "app/tray/popover_rules.h"
#include "app/tray/popover_window.h"
#include "app/tray/tray_session.h"
#include "core/alerts/alert_scheduler.h"
#include "core/clean/undo_ledger.h"
#include "core/session/session_loader.h"
#include "core/store/scan_cache.h"
#include "qml_harness.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t GB = 1'000'000'000;
// A fixed clock shared by the model, the session and the undo ledger, so that texts such as "2 hr.
// ago" come out the same on each run.
const Date now = Date::fromUnix(1'800'000'000);

platform::Appearance looks(bool dark) {
    return {.dark = dark, .reduceMotion = false, .accent = std::nullopt};
}

// A given disk is handed back at once. Without one, the tests either never start the poller or let
// it follow a session, so the figures on the card come from the session. The interval of an hour
// is far longer than a test, so a repeat timed by it does not disturb the figures.
FreeSpace::Deps pollerDeps(std::optional<DiskInfo> disk) {
    FreeSpace::Deps deps;
    deps.home = "/home/test";
    // Without a measurement yet: the measuring never finishes within the test.
    deps.measure = [disk](const std::string&) {
        if (!disk) std::this_thread::sleep_for(50ms);
        return disk.value_or(DiskInfo{});
    };
    deps.volumeName = [] { return std::optional<std::string>("Data"); };
    deps.interval = 1h;
    return deps;
}

// What a session needs to start from a cached scan under `root`: a safe finding of 4.2 GB, the
// disk, its parts and the week's growth. Its scans never report.
QuillmoorSession::Deps cachedSessionDeps(const std::string& root, DiskInfo disk) {
    // The cache file and the thumbnails folder are written under `root` before the deps are
    // returned, so a session can read them as soon as it starts. The caller owns `root` and must
    // keep it until the session is gone.
    const std::string home = root + "/home";
    std::filesystem::create_directories(home + "/.cache/thumbnails");
    ScanCacheContents contents;
    Rule rule;
    rule.id = rule.name = "caches";
    rule.patterns = {".cache/*"};
    rule.action = CleanAction::deleteRegenerable;
    rule.safety = Safety::safe;
    FindingItem item;
    item.path = home + "/.cache/thumbnails";
    item.name = "thumbnails";
    // Sizes are decimal here: 4,200,000,000 bytes is the "4.2 GB" the tests expect as the space to
    // get back.
    item.bytes = 4'200'000'000;
    item.isDirectory = true;
    item.defaultSelected = true;
    contents.findings = {Finding{rule, {item}}};
    contents.disk = disk;
    StorageSnapshot storage;
    storage.categories = {
        {CategoryID::documents, 212 * GB}, {CategoryID::systemData, 96 * GB}, {CategoryID::developer, 130 * GB}};
    contents.storage = storage;
    // The order of the growers matters. Mail grew by 0 and is passed over, Downloads is the first
    // with a positive figure and is named, and Caches is not, though its 2 GB is more.
    contents.growth = Growth{3 * GB, {{"Mail", 0}, {"Downloads", 1'300'000'000}, {"Caches", 2 * GB}}};
    // 7200 seconds before the fixed clock, which the popover shows as "2 hr. ago".
    contents.scanned = Date::fromUnix(now.unix() - 7200);
    auto cache = std::make_shared<const ScanCache>(root + "/scan-cache.json");
    cache->save(contents);

    QuillmoorSession::Deps deps;
    // Nothing here feeds an event into the stream, so the tests can look at the scanning state
    // without racing a result.
    deps.scan = [](QualityOfService, const RuleBook&) { return AsyncStream<ScanEvent>::make().first; };
    deps.rules = [] {
        // The book holds no rules. The finding brings its own rule from the cache, so the get-back
        // figure does not depend on this book.
        auto book = std::make_shared<RuleBook>();
        book->version = 1;
        return std::shared_ptr<const RuleBook>(book);
    };
    deps.home = home;
    deps.ledger = std::make_shared<UndoLedger>(
        root + "/ledger.json", 604800, [] { return now; }, platform::Trash(), home);
    deps.cache = cache;
    deps.disk = [disk] { return disk; };
    deps.now = [] { return now; };
    // Settings kept in memory leave those of the person running the test alone, and no test sees
    // what another one stored.
    deps.defaults = platform::UserDefaults::inMemory();
    deps.appCopies = [](const std::string&) { return std::vector<std::string>{}; };
    return deps;
}

// A session started from the cached scan.
struct CachedSession {
    // Declared before the session because its path is needed to build the deps. Members are
    // destroyed in reverse order, so the session also goes before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<QuillmoorSession> session;

    explicit CachedSession(DiskInfo disk)
        : session(std::make_unique<QuillmoorSession>(cachedSessionDeps(dir.path().toStdString(), disk))) {
        // Blocks until the start has finished, so a test has a loaded session as soon as the
        // constructor returns and needs no waiting of its own.
        QCoro::waitFor(session->start(false));
    }
};

QDateTime qtNow() {
    return QDateTime::fromSecsSinceEpoch(qint64(now.unix()));
}

}  // namespace

// The tests climb from the plain rules for texts and buttons, through the model fed by a poller
// and a session, to the QML popover and the real window. Qt Test runs a slot once for each row of
// the slot named like it with `_data`. Poller, session and loader live on each test's stack, and
// the model is only pointed at them, so their order of declaration or an explicit detach matters.
class PopoverTest : public QObject {
    Q_OBJECT

private slots:
    // "Scan now" per phase, and without a session with and without a failed load.
    void scanButton_data() {
        // The phase travels as an int because a test column needs a type Qt's meta-object system
        // knows, and -1 can stand for the missing session.
        QTest::addColumn<int>("phase");  // -1: no session
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no session") << -1 << false << true;
        QTest::newRow("no session, load failed") << -1 << true << false;
        QTest::newRow("ready") << int(PhaseKind::ready) << false << true;
        QTest::newRow("done") << int(PhaseKind::done) << false << true;
        QTest::newRow("scanning") << int(PhaseKind::scanning) << false << false;
        QTest::newRow("confirming") << int(PhaseKind::confirming) << false << false;
        QTest::newRow("cleaning") << int(PhaseKind::cleaning) << false << false;
        QTest::newRow("ready, an old failure does not count") << int(PhaseKind::ready) << true << true;
    }
    void scanButton() {
        QFETCH(int, phase);
        QFETCH(bool, failed);
        QFETCH(bool, enabled);
        // Turns -1 back into an empty optional. A failed load disables the button only in that
        // case: the row with ready and an old failure stays enabled.
        const auto kind = phase < 0 ? std::nullopt : std::optional(PhaseKind(phase));
        QCOMPARE(scanNowEnabled(kind, failed), enabled);
    }

    void rows() {
        // Growth: the first positive grower only; none when nothing grew.
        QVERIFY(!growthText(std::nullopt));
        QVERIFY(!growthText(Growth{0, {}}));
        QVERIFY(!growthText(Growth{-5, {{"A", 0}, {"B", -3}}}));
        // The first positive grower wins, not the largest: Xcode with 1.2 GB is shown although C
        // grew by 5 GB. The total of 3 does not appear in the text.
        QCOMPARE(growthText(Growth{3, {{"A", 0}, {"Xcode", 1'200'000'000}, {"C", 5 * GB}}}),
                 std::optional<QString>(QStringLiteral("+1.2 GB · Xcode")));
        // Last scan.
        const QDateTime t = qtNow();
        // A running scan takes precedence over the date of the last one.
        QCOMPARE(lastScanText(PhaseKind::scanning, t, t), QStringLiteral("Scanning…"));
        QCOMPARE(lastScanText(PhaseKind::ready, t.addSecs(-59), t), QStringLiteral("just now"));
        // A date 30 seconds ahead of the clock, as after a clock change, reads like a recent one
        // instead of giving a negative age.
        QCOMPARE(lastScanText(PhaseKind::ready, t.addSecs(30), t), QStringLiteral("just now"));
        QCOMPARE(lastScanText(PhaseKind::ready, t.addSecs(-7200), t), QStringLiteral("2 hr. ago"));
        QCOMPARE(lastScanText(PhaseKind::ready, std::nullopt, t), QStringLiteral("Not yet"));
        // Without a phase there is no session, so even a known date is not shown.
        QCOMPARE(lastScanText(std::nullopt, t, t), QStringLiteral("Not yet"));
        // The card: the poller's disk first, else the session's; get back from 1 byte.
        QVERIFY(popoverDisk(DiskInfo{1, 1}, DiskInfo{2, 2}) == std::optional(DiskInfo{1, 1}));
        // A disk of zeros is still a disk. Only an empty optional means that nothing is known, and
        // sessionDiskOfZero builds on this difference.
        QVERIFY(popoverDisk(std::nullopt, DiskInfo{0, 0}) == std::optional(DiskInfo{0, 0}));
        QVERIFY(!popoverDisk(std::nullopt, std::nullopt));
        QVERIFY(showGetBack(true, 1));
        QVERIFY(!showGetBack(true, 0));
        QVERIFY(!showGetBack(false, 5));
    }

    // No session: the poller's disk split into used and free, no get-back or growth, "Not yet";
    // "Scan now" asks for the session; leaving buttons dismiss first.
    void withoutSession() {
        FreeSpace poller(pollerDeps(DiskInfo{500 * GB, 42 * GB}));
        PopoverModel model(poller);
        model.setClock(qtNow);
        // Building the poller measures nothing the model could show; the disk appears only some
        // time after start(), hence the wait below.
        QVERIFY(!model.hasDisk());
        QCOMPARE(model.lastScanText(), QStringLiteral("Not yet"));
        poller.start();
        QTRY_VERIFY(model.hasDisk());
        QCOMPARE(model.disk()->freeText(), QStringLiteral("42 GB free"));
        QCOMPARE(model.disk()->parts()->count(), 2);
        QVERIFY(!model.showGetBack());
        QVERIFY(!model.showGrowth());
        QVERIFY(model.scanEnabled());
        // The raccoon: 8.4 % free is below the threshold of 10 %; nothing else moves it here.
        QCOMPARE(int(model.mascotMood()), int(MascotViewModel::Wow));
        // The same 8.4 % free is now above the threshold, so the mood changes with no new
        // measurement.
        model.setThresholdPercent(5);
        QCOMPARE(int(model.mascotMood()), int(MascotViewModel::Smile));
        QStringList heard;
        // The signals take no arguments, so one loop can connect them all. They write to a single
        // list, which makes the order between different signals checkable, something separate
        // spies would not show.
        for (const auto& [signal, name] : std::initializer_list<std::pair<void (PopoverModel::*)(), const char*>>{
                 {&PopoverModel::dismissRequested, "dismiss"},
                 {&PopoverModel::loadRequested, "load"},
                 {&PopoverModel::openMainRequested, "open"},
                 {&PopoverModel::reviewRequested, "review"},
                 {&PopoverModel::settingsRequested, "settings"}})
            connect(&model, signal, this, [&heard, name = QString::fromLatin1(name)] { heard << name; });
        model.scanNow();
        model.openMain();
        model.review();
        model.openSettings();
        // "load" has no "dismiss" before it because scanning keeps the popover open. Each of the
        // other buttons must dismiss before it asks for its window.
        QCOMPARE(heard, (QStringList{"load", "dismiss", "open", "dismiss", "review", "dismiss", "settings"}));
        model.setLoadFailed(true);
        QVERIFY(!model.scanEnabled());
        // Cleared so that the list shows only what scanNow() does after the failure: with the
        // button off, even a direct call must ask for nothing.
        heard.clear();
        model.scanNow();
        QVERIFY(heard.isEmpty());
    }

    // A session with a total of 0 and no measurement of the poller's: the card shows the session's
    // disk at 100 % free.
    void sessionDiskOfZero() {
        CachedSession cached(DiskInfo{0, 0});
        FreeSpace poller(pollerDeps(std::nullopt));
        PopoverModel model(poller);
        model.setSession(cached.session.get());
        QVERIFY(model.hasDisk());
        // Free divided by total would be 0 / 0 here, so the model needs a defined answer, and that
        // is 100.
        QCOMPARE(model.freePercent(), 100.0);
        QCOMPARE(model.disk()->freeText(), QStringLiteral("0 bytes free"));
        QCOMPARE(model.disk()->totalText(), QStringLiteral("  of 0 bytes"));
    }

    // The whole popover on a loaded session, as a person sees it in light and dark.
    void pictures() {
        CachedSession cached(DiskInfo{994 * GB, 81'230'000'000});
        QVERIFY(cached.session->phase().kind == PhaseKind::ready);
        FreeSpace poller(pollerDeps(std::nullopt));
        // The poller is never started here; it follows the session, as it does in the running
        // tray.
        poller.follow(cached.session.get());
        PopoverModel model(poller);
        model.setClock(qtNow);
        model.setSession(cached.session.get());
        QCOMPARE(model.getBackText(), QStringLiteral("4.2 GB"));
        QCOMPARE(model.growthText(), QStringLiteral("+1.3 GB · Downloads"));
        QCOMPARE(model.lastScanText(), QStringLiteral("2 hr. ago"));
        QVERIFY(model.scanEnabled());

        QmlHarness h(looks(false));
        // Initial properties apply only to a load that comes after them, so the model has to be
        // set before the QML is loaded.
        h.view().setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
        QVERIFY2(h.load(QStringLiteral("qrc:/qml/Quillmoor/tray/MenuBarPopover.qml")),
                 qPrintable(h.warnings().join('\n')));
        // Items get their sizes from the layout some time after loading. The geometry checks below
        // would read unfinished values without this wait.
        QTRY_VERIFY(h.item("popoverBar")->width() > 100);
        QVERIFY(h.item("popoverGetBack")->isVisible());
        QVERIFY(h.item("popoverGrowth")->isVisible());
        QCOMPARE(h.root()->width(), 300.0);
        // Nothing pushes the column past the window's padding.
        auto* health = h.item("popoverHealth");
        // The window is 300 wide, so a right edge at 286 leaves a padding of 14.
        QCOMPARE(health->mapToItem(h.root(), QPointF(health->width(), 0)).x(), 286.0);
        h.shoot(QStringLiteral("popover"), QStringLiteral("ready"));
        h.setAppearance(looks(true));
        h.shoot(QStringLiteral("popover"), QStringLiteral("ready"));

        // Scanning: the button is off and the row says so; the card stays while bytes are selected.
        QSignalSpy dismissed(&model, &PopoverModel::dismissRequested);
        QVERIFY(h.click("popoverScan"));
        QTRY_COMPARE(model.lastScanText(), QStringLiteral("Scanning…"));
        QCOMPARE(dismissed.count(), 0);  // Scan now keeps the popover open
        QVERIFY(!h.item("popoverScan")->isEnabled());
        // 81.23 GB of 994 GB is about 8.2 % free, below the 10 % threshold, and a scan does not
        // change that mood.
        QCOMPARE(h.item("popoverMascot")->property("mood").toInt(), int(MascotViewModel::Wow));
        h.setAppearance(looks(false));
        h.shoot(QStringLiteral("popover"), QStringLiteral("scanning"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The popover and the poller follow the loader's session as it arrives; "Scan now" without one
    // loads it with a rescan; a failed load turns the button off.
    void followsTheLoader() {
        // Declared first so that the folder outlives the loader and the session loaded from it.
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        const DiskInfo disk{994 * GB, 81'230'000'000};
        SessionLoader::Services services;
        // Copies are captured because the loader calls this later, when it is asked to load.
        services.buildDeps = [root, disk] { return cachedSessionDeps(root, disk); };
        SessionLoader loader(std::move(services));
        FreeSpace poller(pollerDeps(std::nullopt));
        PopoverModel model(poller);
        followSessionLoader(loader, model, poller);
        QVERIFY(!model.hasDisk());
        QVERIFY(model.scanEnabled());
        model.scanNow();
        QVERIFY(loader.started());
        // The cached scan alone would read "2 hr. ago". "Scanning…" shows that the load also began
        // a rescan.
        QTRY_COMPARE(model.lastScanText(), QStringLiteral("Scanning…"));
        QTRY_VERIFY(poller.disk() == std::optional(disk));
        QVERIFY(model.hasDisk());
        QCOMPARE(model.getBackText(), QStringLiteral("4.2 GB"));

        SessionLoader::Services failing;
        // The return type has to be spelled out: the body only throws, so it would otherwise be
        // deduced as void.
        failing.buildDeps = []() -> QuillmoorSession::Deps { throw std::runtime_error("No support folder."); };
        SessionLoader broken(std::move(failing));
        FreeSpace brokenPoller(pollerDeps(std::nullopt));
        PopoverModel brokenModel(brokenPoller);
        followSessionLoader(broken, brokenModel, brokenPoller);
        brokenModel.scanNow();
        // The button is still enabled until the failure arrives, so this waits for the change.
        QTRY_VERIFY(!brokenModel.scanEnabled());
        QCOMPARE(brokenModel.lastScanText(), QStringLiteral("Not yet"));
    }

    // The raccoon judges the free space against the user's low-space threshold, the one the alert
    // uses, from the start and through each change of the alert settings.
    void moodFollowsTheAlertThreshold() {
        FreeSpace poller(pollerDeps(DiskInfo{100 * GB, 15 * GB}));
        PopoverModel model(poller);
        poller.start();
        QTRY_VERIFY(model.hasDisk());
        auto defaults = platform::UserDefaults::inMemory();
        AlertScheduler alerts(*defaults, []() -> QCoro::Task<std::optional<bool>> { co_return true; });
        // Set before the model follows, so the check of 20 below proves that the current value is
        // taken over and not just later changes.
        alerts.setThresholdPercent(20);
        followAlertThreshold(alerts, model);
        QCOMPARE(model.thresholdPercent(), 20.0);
        QCOMPARE(int(model.mascotMood()), int(MascotViewModel::Wow));  // 15 % free, below 20 %
        AlertSettings lower = alerts.settings();
        lower.thresholdPercent = 10;
        // Replaces the settings as a whole, while the next change uses the single setter. Both
        // ways must reach the model: 15 % free is above 10 but below 25.
        alerts.setSettings(lower);
        QCOMPARE(int(model.mascotMood()), int(MascotViewModel::Smile));
        alerts.setThresholdPercent(25);
        QCOMPARE(int(model.mascotMood()), int(MascotViewModel::Wow));
    }

    // Placed above a click in the screen's lower half, it stays on screen when fresh figures make
    // it taller after it was placed.
    void windowStaysOnScreen() {
        AppContext context(std::make_unique<platform::ManualAppearanceSource>());
        setUpAppStyle(context);
        FreeSpace poller(pollerDeps(std::nullopt));
        PopoverModel model(poller);
        PopoverWindow window(context, model);
        window.setPlacedByCursor(true);
        const QRect available = window.screen()->availableGeometry();
        // Four pixels above the lower edge there is no room below the click, so the window has to
        // open upwards and its lower edge is the one to hold.
        const QPoint click(available.center().x(), available.bottom() - 4);
        window.toggle(click);
        QVERIFY(QTest::qWaitForWindowExposed(&window, testing::patientWaitMs));
        // The height without a session. Setting one adds rows such as get back and growth, which
        // makes the window taller while it is already shown.
        const int before = window.height();
        CachedSession cached(DiskInfo{994 * GB, 81'230'000'000});
        model.setSession(cached.session.get());
        QTRY_VERIFY(window.height() > before);
        // Growth must go upwards: the lower edge keeps its gap of 8 above the click.
        QTRY_VERIFY(window.geometry().bottom() <= click.y() - 8);
        QVERIFY(available.contains(window.geometry()));
        window.hide();
        // The session was declared after the model and is destroyed before it, so the model has to
        // let go of it first.
        model.setSession(nullptr);
    }

    void placement_data() {
        QTest::addColumn<QPoint>("near");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<QPoint>("at");
        const QRect screen(0, 0, 1920, 1080);
        // The popover of 300 by 400 is centred on the click and sits 8 below it: 1700 - 150 = 1550
        // and 10 + 8 = 18.
        QTest::newRow("top panel, under the click") << QPoint(1700, 10) << true << QPoint(1550, 18);
        // Above the click the height counts too: 1070 - 400 - 8 = 662.
        QTest::newRow("bottom panel, above the click") << QPoint(1700, 1070) << true << QPoint(1550, 662);
        // Centring would give 1765, past the edge. QRect::right() is 1919 for a width of 1920, so
        // the limit is 1919 - 300 - 8 = 1611.
        QTest::newRow("at the right edge, kept inside") << QPoint(1915, 10) << true << QPoint(1611, 18);
        // Without X11 the click is ignored, and the place is the corner with a margin of 8 on both
        // sides.
        QTest::newRow("elsewhere: top-right corner") << QPoint(5, 1000) << false << QPoint(1611, 8);
    }
    void placement() {
        QFETCH(QPoint, near);
        QFETCH(bool, x11);
        QFETCH(QPoint, at);
        QCOMPARE(popoverPosition(near, QSize(300, 400), QRect(0, 0, 1920, 1080), x11), at);
    }
};

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(PopoverTest)
#include "popover_test.moc"
