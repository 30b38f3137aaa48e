// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/session_wiring.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <source_location>
#include <stdexcept>

#include "app/app_context.h"
#include "app/app_style.h"
#include "app/shell/application.h"
#include "app/shell/screen_stores.h"
#include "app/shell/shell_model.h"
#include "core/session/session_loader.h"
#include "qml_harness.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;

namespace {

constexpr std::int64_t mb = 1'000'000;

// A notification server that takes every post and lets the test answer it.
class FakeCenter : public platform::DesktopNotifications {
public:
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<std::optional<QString>> post(platform::DesktopNotification notification) override {
        posted << notification.request;
        co_return std::nullopt;
    }
    QStringList posted;
};

// A home folder with two cache files, and session dependencies whose scan reports them.
struct FixtureHome {
    FixtureHome() {
        ::chmod(dir.path().toUtf8().constData(), 0755);
        home = (dir.path() + "/home").toStdString();
        hits = {hit(".cache/browser/blob", 300 * mb), hit(".cache/thumbnails/big.png", 120 * mb)};
    }

    Hit hit(const std::string& relative, std::int64_t bytes) const {
        const std::string path = home + "/" + relative;
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::WriteOnly)) file.write("x");
        file.close();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return Hit{"caches", path, bytes, std::uint64_t(st.st_ino), Date::fromTimespec(st.st_mtim), false};
    }

    QuillmoorSession::Deps deps() const {
        auto book = std::make_shared<RuleBook>();
        book->version = 1;
        Rule caches;
        caches.id = "caches";
        caches.name = "App caches";
        caches.explanation = "Files apps keep to start faster";
        caches.patterns = {".cache/*"};
        caches.action = CleanAction::deleteRegenerable;
        caches.safety = Safety::safe;
        book->rules = {caches};

        QuillmoorSession::Deps d;
        d.scan = [found = hits](QualityOfService, const RuleBook&) {
            auto [stream, feed] = AsyncStream<ScanEvent>::make();
            feed.yield(ScanBatch{found, ScanProgress{2, 420 * mb, 0}});
            feed.yield(ScanFinished{ScanSummary{2, 420 * mb, 0, 0.1}, {}});
            feed.finish();
            return std::move(stream);
        };
        d.rules = [book] { return std::shared_ptr<const RuleBook>(book); };
        d.home = home;
        d.disk = [] { return DiskInfo{500'000 * mb, 60'000 * mb}; };
        d.now = [] { return Date::fromUnix(1'750'000'000); };
        d.defaults = platform::UserDefaults::inMemory();
        d.appRoots = {home + "/Applications"};
        return d;
    }

    QTemporaryDir dir;
    std::string home;
    std::vector<Hit> hits;
};

// The item named `name` among the visual descendants of `item` (a loaded screen is not a QObject child).
QQuickItem* findItem(QQuickItem* item, const QString& name) {
    for (auto* child : item->childItems()) {
        if (child->objectName() == name) return child;
        if (auto* found = findItem(child, name)) return found;
    }
    return nullptr;
}

// The real main window on its own engine, as the application loads it.
struct MainWindow {
    MainWindow() : context(std::make_unique<platform::ManualAppearanceSource>()) {
        setUpAppStyle(context);
        stockScreenStores(context);
        context.install(engine);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const auto& e : list) warnings << e.toString();
        });
        engine.load(QUrl(QString::fromLatin1(mainWindowUrl)));
        if (!engine.rootObjects().isEmpty()) window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }

    ShellModel* shell() const { return qobject_cast<ShellModel*>(window->property("shellModel").value<QObject*>()); }
    // Looks once: for checking that something is absent.
    QQuickItem* findNow(const char* name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    // Waits with the patient bound for the item the window's screens make; fails naming it.
    QQuickItem* item(const char* name, std::source_location where = std::source_location::current()) {
        QQuickItem* found = nullptr;
        if (testing::waitFor([&] { return found = findNow(name); })) return found;
        QTest::qFail(QByteArray("The item \"").append(name).append("\" was not made").constData(), where.file_name(),
                     int(where.line()));
        return &standIn;
    }
    void shoot(const QString& state) const {
        QTest::qWait(900);  // let the section's screen and the banner finish coming in
        QmlHarness::save(window->grabWindow(), QStringLiteral("main-window"), state, false);
    }

    AppContext context;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QStringList warnings;
    QQuickItem standIn;  // what item gives when the item does not come, so the test goes on to fail
};

std::unique_ptr<SessionLoader> makeLoader(std::function<QuillmoorSession::Deps()> build) {
    SessionLoader::Services services;
    services.buildDeps = std::move(build);
    return std::make_unique<SessionLoader>(std::move(services));
}

// Loads with a rescan and waits for the start to end.
bool loadAndWait(SessionLoader& loader) {
    QSignalSpy ended(&loader, &SessionLoader::loadEnded);
    loader.load(true);
    return ended.wait(testing::patientWaitMs);
}

// Every text shown below `item`.
QStringList texts(QQuickItem* item) {
    QStringList out;
    for (auto* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (child->metaObject()->indexOfProperty("text") >= 0) out << child->property("text").toString();
        out << texts(child);
    }
    return out;
}

}  // namespace

// The loader, the main window and the alerts joined as the application joins them.
class SessionWiringTest : public QObject {
    Q_OBJECT

private slots:
    // The loaded session reaches the shell and the Cleanup screen, which shows the scan's findings.
    void sessionReachesTheScreens() {
        FixtureHome fixture;
        const auto loader = makeLoader([&fixture] { return fixture.deps(); });
        auto defaults = platform::UserDefaults::inMemory();
        {
            MainWindow main;
            QVERIFY(main.window);
            SessionWiring wiring(*loader, *defaults, nullptr);
            wiring.attach(main.window);
            QCOMPARE(main.shell()->access(), int(ShellModel::AccessUnknown));
            QTRY_COMPARE(main.shell()->access(), int(ShellModel::AccessGranted));
            QVERIFY(!main.shell()->accessBanner());

            main.shell()->setSection(ShellModel::Cleanup);
            QVERIFY(main.item("cleanupScanning"));
            QVERIFY(loadAndWait(*loader));

            QVERIFY(loader->session());
            QCOMPARE(main.window->property("session").value<QObject*>(), loader->session());
            QVERIFY(main.shell()->hasSession());
            QVERIFY(wiring.trashWatcher());
            QVERIFY(wiring.notifications().started());
            auto* screen = main.item("cleanupScreen");
            QVERIFY(screen);
            QCOMPARE(screen->property("session").value<QObject*>(), loader->session());
            QTRY_COMPARE(main.item("headline")->property("text").toString(), QString("420 MB"));
            QVERIFY(!main.item("accessBanner")->isVisible());
            main.shoot("cleanup");

            // The banner shows when forced, as it would without access.
            main.shell()->setForceAccessBanner(true);
            QTRY_VERIFY(main.item("accessBanner")->isVisible());
            QVERIFY(texts(main.item("accessBanner"))
                        .contains("Some folders are hidden from Quillmoor \u2014 grant access to see them."));
            main.shoot("cleanup-access-banner");
            main.shell()->setForceAccessBanner(false);

            // Every section has its screen, given the session.
            const std::pair<ShellModel::SectionId, const char*> screens[] = {
                {ShellModel::Apps, "appsScreen"},
                {ShellModel::LargeFiles, "largeFilesScreen"},
                {ShellModel::Duplicates, "duplicatesScreen"},
            };
            for (const auto& [section, name] : screens) {
                main.shell()->setSection(section);
                QVERIFY2(main.item(name), name);
                QCOMPARE(main.item(name)->property("session").value<QObject*>(), loader->session());
                QVERIFY(!main.findNow("placeholder"));
                QVERIFY(!main.findNow("cleanupScreen"));
            }
            QVERIFY2(main.warnings.isEmpty(), qPrintable(main.warnings.join('\n')));
        }
    }

    // Dependencies that cannot be built leave every section on "Quillmoor can't start" with the text.
    void failureIsShown() {
        const auto loader = makeLoader(
            []() -> QuillmoorSession::Deps { throw std::runtime_error("The rule book could not be read."); });
        auto defaults = platform::UserDefaults::inMemory();
        MainWindow main;
        QVERIFY(main.window);
        SessionWiring wiring(*loader, *defaults, nullptr);
        wiring.attach(main.window);
        QVERIFY(loadAndWait(*loader));

        QCOMPARE(main.window->property("failure").toString(), QString("The rule book could not be read."));
        for (int section : {ShellModel::Overview, ShellModel::Cleanup, ShellModel::Apps}) {
            main.shell()->setSection(section);
            auto* view = main.item("failureView");
            QVERIFY(view);
            const QStringList shown = texts(view);
            QVERIFY(shown.contains("Quillmoor can't start"));
            QVERIFY(shown.contains("The rule book could not be read."));
        }
        QVERIFY(!wiring.trashWatcher());
        QVERIFY(!wiring.notifications().started());
        main.shoot("failure");
        QVERIFY2(main.warnings.isEmpty(), qPrintable(main.warnings.join('\n')));
    }

    // A click on a notification opens the main window on the section it names.
    void alertOpensItsSection() {
        FixtureHome fixture;
        const auto loader = makeLoader([&fixture] { return fixture.deps(); });
        auto defaults = platform::UserDefaults::inMemory();
        auto center = std::make_shared<FakeCenter>();
        MainWindow main;
        QVERIFY(main.window);
        SessionWiring wiring(*loader, *defaults, center);
        auto& router = wiring.notifications().router();

        // A destination left before the window is up is followed when it comes.
        router.setPending(AlertRouter::Destination::cleanup());
        wiring.attach(main.window);
        QCOMPARE(main.shell()->section(), int(ShellModel::Cleanup));
        QVERIFY(!router.pending());

        QVERIFY(loadAndWait(*loader));
        main.shell()->setSection(ShellModel::Overview);
        main.window->hide();

        // The notice of a clean that ended in the background; its body leads to Cleanup.
        QVERIFY(loader->session()->onCleanedInBackground);
        CleanReport report(QUuid::createUuid());
        report.deletedBytes = 420 * mb;
        loader->session()->onCleanedInBackground(report);
        QTRY_COMPARE(center->posted, QStringList{"cleaned"});
        emit center->actionInvoked("cleaned", "default");
        QCOMPARE(main.shell()->section(), int(ShellModel::Cleanup));
        QVERIFY(main.window->isVisible());
        QVERIFY(!router.pending());

        // The tray's review takes the same road, also to a minimised window.
        main.window->showMinimized();
        wiring.openMainWindow(AlertRouter::Destination::overview());
        QCOMPARE(main.shell()->section(), int(ShellModel::Overview));
        QVERIFY(!(main.window->windowStates() & Qt::WindowMinimized));
        QVERIFY(main.window->isVisible());

        // The leftovers of an app the session does not list: Apps, focused on it, with a rescan.
        QSignalSpy phases(loader->session(), &QuillmoorSession::phaseChanged);
        router.setPending(AlertRouter::Destination::leftovers("org.example.Gone"));
        QCOMPARE(main.shell()->section(), int(ShellModel::Apps));
        QCOMPARE(main.shell()->leftoverFocusID(), QString("org.example.Gone"));
        QTRY_VERIFY(phases.count() >= 2);  // scanning, then ready again
        QTRY_VERIFY(loader->session()->phase().is(QuillmoorSession::Phase::Kind::ready));
        QVERIFY2(main.warnings.isEmpty(), qPrintable(main.warnings.join('\n')));
    }
};

QTEST_MAIN(SessionWiringTest)
#include "session_wiring_test.moc"
