// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "app/alerts/session_alerts.h"
#include "app/app_context.h"
#include "app/app_style.h"
#include "app/mascot/mascot_sprites.h"
#include "app/shell/app_delegate.h"
#include "app/shell/background_refresh.h"
#include "app/shell/first_frame_gate.h"
#include "app/shell/idle_time_cache.h"
#include "app/shell/quit_handler.h"
#include "app/shell/screen_stores.h"
#include "app/shell/session_wiring.h"
#include "app/shell/startup_trace.h"
#include "app/tray/tray_presence.h"
#include "app/views/settings/consent_prompt_model.h"
#include "app/views/settings/settings_services.h"
#include "core/backend/backend_client.h"
#include "core/backend/build_info.h"
#include "core/backend/device_info.h"
#include "core/backend/machine_id.h"
#include "core/scan/walker.h"
#include "core/session/session_loader.h"
#include "core/settings/legacy_migration.h"
#include "core/store/scan_cache.h"
#include "platform/desktop_id.h"
#include "platform/gui/software_opengl.h"
#include "platform/idle_time.h"
#include "platform/login_item.h"
#include "platform/own_caches.h"
#include "platform/single_instance.h"
#include "platform/support_folder.h"
#include "platform/system_info.h"
#include "platform/user_defaults.h"
#include "support/log.h"

namespace quillmoor {

namespace {

using CachedScanFuture = std::shared_ptr<std::future<std::optional<QuillmoorSession::CachedScan>>>;

// The last scan being read and made ready to show (shown list, ticks, sums) on a thread of its own.
struct CacheReadAhead {
    CachedScanFuture read;
    // Set before the read is ready when it holds findings.
    std::shared_ptr<std::atomic<bool>> holdsFindings = std::make_shared<std::atomic<bool>>(false);

    bool readyWithFindings() const {
        return read && read->valid() && read->wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               holdsFindings->load();
    }
};

// The thread is let go: quitting never waits for a read stuck on a hung home folder.
CacheReadAhead readCacheAhead(std::string file) {
    std::promise<std::optional<QuillmoorSession::CachedScan>> read;
    CacheReadAhead ahead;
    ahead.read = std::make_shared<std::future<std::optional<QuillmoorSession::CachedScan>>>(read.get_future());
    try {
        std::thread([file = std::move(file), read = std::move(read), holdsFindings = ahead.holdsFindings]() mutable {
            auto contents = ScanCache(file).load();
            StartupTrace::mark("cache read ahead");
            if (!contents) {
                read.set_value(std::nullopt);
                return;
            }
            holdsFindings->store(!contents->findings.empty());
            read.set_value(QuillmoorSession::readyToShow(std::move(*contents)));
            StartupTrace::mark("cached findings made ready");
        }).detach();
    } catch (const std::system_error& error) {
        qCWarning(logApp) << "The last scan is read when the session starts: no thread to read it ahead:"
                          << error.what();
        return {};
    }
    return ahead;
}

// The window's first frame goes before the session's screen is made, unless the last scan is
// ready to be shown in that frame: a window drawn at once and its screen a moment later, or, with
// the findings at hand, one first frame that shows them.
QCoro::Task<void> firstFrameUnlessFindingsReady(CacheReadAhead ahead, QPointer<FirstFrameGate> gate) {
    if (ahead.readyWithFindings() || !gate) co_return;
    auto opening = gate->opened();
    co_await opening;
}

// The session's stages for the start-up trace: made, and holding the cached findings.
void traceSessionStart(SessionLoader& loader) {
    QObject::connect(&loader, &SessionLoader::sessionChanged, &loader, [&loader] {
        QuillmoorSession* session = loader.session();
        if (!session) return;
        StartupTrace::mark("session made");
        QObject::connect(
            session, &QuillmoorSession::showingCachedResultsChanged, session,
            [] { StartupTrace::mark("cached findings in the session"); }, Qt::SingleShotConnection);
    });
}

}  // namespace

int runApplication(int argc, char** argv) {
    return runApplication(argc, argv, {});
}

int runApplication(int argc, char** argv, const std::function<void(QQuickWindow*)>& mainWindowShown) {
    StartupTrace::mark("main");
    platform::keepGraphicsCachesInOwnFolder();
    platform::keepCryptoUntilExit();
    platform::raiseOpenFileLimit();
    // The earlier name's settings and data folder move over before anything reads them, and before
    // the instance guard may create the data folder (the move never replaces an existing one).
    {
        const auto migrated = platform::UserDefaults::open(platform::defaultsFile());
        LegacyMigration::run(*migrated);
        migrated->flush();
    }
    // One instance per user: a later launch hands its message to the running one and ends here.
    const bool loginLaunch = platform::isLoginLaunch(argc, argv);
    auto claim =
        platform::claimInstance(loginLaunch ? platform::InstanceMessage::login : platform::InstanceMessage::reopen);
    if (claim.exitCode) {
        if (!claim.notice.empty()) std::fprintf(stderr, "%s\n", claim.notice.c_str());
        return *claim.exitCode;
    }
    StartupTrace::mark("settings migrated, instance claimed");
    // A launch that shows the window reads the last scan at once, on a thread, while the window is
    // built: the session's start then finds it decoded.
    CacheReadAhead cacheReadAhead;
    if (!loginLaunch) cacheReadAhead = readCacheAhead(platform::supportFolder() + "/scan-cache.json");
    // QApplication, not QGuiApplication: the tray icon is a Widgets class. The screens stay Qt Quick.
    QApplication app(argc, argv);
    // Where OpenGL would be drawn by the processor, Qt Quick draws with its own software renderer:
    // the same scene with no shader to compile (a first launch there compiled each one on the
    // processor before its first frame). A renderer the user chose stays.
    if (!std::getenv("QT_QUICK_BACKEND") && !std::getenv("QSG_RHI_BACKEND") && platform::openGLIsSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    FirstFrameGate firstFrame;
    // The system's fonts are read into the font database (fontconfig's settings and caches) on a
    // thread of their own: the window's first text would otherwise read them on the GUI thread.
    std::jthread readFonts([] { QFontDatabase::families(); });
    StartupTrace::mark("application object");
    QGuiApplication::setApplicationName(QString::fromLatin1(platform::windowClass));
    QGuiApplication::setOrganizationName("Quillmoor");
    QGuiApplication::setApplicationDisplayName("Quillmoor");
    QGuiApplication::setDesktopFileName(QString::fromLatin1(platform::desktopId));

    // The queues every scan, app listing and screen walk runs on. Quitting stops every scan; a job
    // blocked in the kernel is left behind, never waited for.
    const auto scanQueues = std::make_shared<ScanQueues>();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [scanQueues] { scanQueues->cancelAll(); });

    // The raccoon asks for the idle time every few seconds: it reads an answer fetched off the GUI thread.
    IdleTimeCache idle([] { return platform::secondsSinceLastInput(); }, std::chrono::seconds(5));
    // Outlives the engine: the engine's singletons point into it until the engine is gone.
    const auto context = AppContext::live();
    stockScreenStores(*context);
    // The raccoon's sheets are decoded and cut beside the building of the window, not in it; joined
    // before the context that owns them goes.
    std::jthread cutMascot([sprites = context->store<MascotSprites>()] { sprites->prepare(); });
    setUpAppStyle(*context);
    context->setIdleSource([&idle] { return idle.latest(); });
    StartupTrace::mark("style");
    // The engine is made this early so the main window's imports and types load on the engine's
    // loading thread while the services below are made; the window's load further down finds them
    // under way and waits for the rest.
    std::optional<QQmlApplicationEngine> engine(std::in_place);
    context->install(*engine);
    const QUrl mainWindowFile(QString::fromLatin1(mainWindowUrl));
    auto mainWindowTypes = std::make_unique<QQmlComponent>(&*engine, mainWindowFile, QQmlComponent::Asynchronous);
    StartupTrace::mark("engine, main window loading");

    // The long-lived services and the session's owner; they outlive the engine (see engineGoesFirst).
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::open(platform::defaultsFile());
    auto telemetry =
        std::make_shared<Telemetry>(BackendClient::live(), MachineID::hash(), DeviceInfo::current(BuildInfo::version()),
                                    *defaults, TelemetryClocks{}, std::vector<std::string>{platform::homeFolder()});
    SessionLoader::Services services;
    services.buildDeps = [defaults, cacheReadAhead, scanQueues] {
        auto deps = QuillmoorSession::Deps::live(defaults, scanQueues);
        deps.cacheReadAhead = cacheReadAhead.read;
        return deps;
    };
    services.beforeSession = [cacheReadAhead, gate = QPointer<FirstFrameGate>(&firstFrame)] {
        return firstFrameUnlessFindingsReady(cacheReadAhead, gate);
    };
    services.telemetry = telemetry;
    services.isAppActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
#ifdef QUILLMOOR_TEST_BUILD
    constexpr bool testBuild = true;
#else
    constexpr bool testBuild = false;
#endif
    services.trackingPromptDue = [defaults] { return ConsentPromptModel::due(testBuild, *defaults); };
    SessionLoader loader(std::move(services));
    // The rule book, the ledger and the rest are made while the window is built.
    loader.prepare();
    if (StartupTrace::enabled()) traceSessionStart(loader);
    // The loader's session reaches the main window, its notifications and the trashed-app watcher.
    SessionWiring wiring(loader, *defaults, liveDesktopNotifications());
    // What the Settings window, the feedback sheet and the consent prompt work with.
    platform::DBusNotificationPresence notificationPresence;
    SettingsServices::Parts settingsParts;
    settingsParts.defaults = defaults.get();
    settingsParts.telemetry = telemetry.get();
    settingsParts.alerts = &wiring.notifications().scheduler();
    settingsParts.notifications = &notificationPresence;
    settingsParts.login.emplace(platform::LoginItem::live());
    settingsParts.login->adoptFormerFile();
    settingsParts.folders = std::make_shared<platform::PortalFolderPicker>();
    settingsParts.loader = &loader;
    settingsParts.userHome = platform::homeFolder();
    settingsParts.device = DeviceInfo::current(BuildInfo::version());
    settingsParts.feedbackAvailable = BackendConfig::enabled();
    SettingsServices settingsServices(std::move(settingsParts));
    StartupTrace::mark("services and session loader");

    // Every quit goes through one path that lets a clean finish its item and its undo record.
    QuitHandler quit(QuitHandler::Steps{[scanQueues] { scanQueues->cancelAll(); }, std::chrono::seconds(10),
                                        telemetry.get(), [defaults] { defaults->flush(); },
                                        [&loader] {
                                            auto* session = loader.session();
                                            return session ? session->cleanerToStop() : nullptr;
                                        }});
    quit.watchSignals();
    app.installEventFilter(&quit);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    settingsServices.setSystemName(context->systemName());
    // From here on the engine goes before everything declared above it, as if declared here.
    const auto engineGoesFirst = qScopeGuard([&engine] { engine.reset(); });
    engine->rootContext()->setContextProperty(QStringLiteral("sessionLoader"), &loader);
    // The daily refresh and the weekly automatic clean, from the moment the session exists.
    const auto refresh = startRefreshWithSession(loader, *engine, defaults);
    QObject::connect(
        &*engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine->setInitialProperties({{QStringLiteral("visible"), false}});  // the launch decides whether it shows
    StartupTrace::mark("services ready");
    engine->load(mainWindowFile);
    mainWindowTypes.reset();
    StartupTrace::mark("main window loaded");
    if (engine->rootObjects().isEmpty()) return 1;
    auto* mainWindow = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    if (!mainWindow) return 1;
    StartupTrace::markFirstFrame(mainWindow);
    firstFrame.watch(mainWindow);
    if (mainWindowShown) mainWindowShown(mainWindow);
    wiring.attach(mainWindow);
    mainWindow->setProperty("services", QVariant::fromValue(&settingsServices));
    QObject::connect(&loader, &SessionLoader::trackingPromptChanged, mainWindow,
                     [&loader, mainWindow] { mainWindow->setProperty("trackingPrompt", loader.trackingPrompt()); });

    // Windows, reopen and quit follow the lifecycle rules with the tray's effective setting.
    AppDelegate delegate(*engine, *mainWindow, *defaults, AppDelegate::liveHooks(loader, quit));
    wiring.setWindowOpener([&delegate] { delegate.openMainWindow(); });
    auto trayActions = delegate.trayActions([&quit] { quit.requestQuit(); });
    // The tray's review lands on Cleanup, the way an answered notice does.
    trayActions.showCleanup = [&wiring] { wiring.openMainWindow(AlertRouter::Destination::cleanup()); };
    TrayPresence tray(*context, *defaults, trayActions);
    tray.follow(loader);
    tray.followThreshold(wiring.notifications().scheduler());
    delegate.setTrayHost(&tray.host());
    settingsServices.setTrayHost(&tray.host());
    delegate.setSettingsServices(&settingsServices);
    if (claim.instance) {
        QObject::connect(claim.instance.get(), &platform::SingleInstance::messageReceived, &delegate,
                         &AppDelegate::handle);
        claim.instance->listen();
    }
    // Shows the main window (loading the session with a scan), or stays in the tray after a login launch.
    delegate.launch(loginLaunch);
    // The windows' icon (an icon theme lookup and an image decode) waits for the first frame.
    const auto setIcon = [] {
        // The raccoon for the windows when the program runs without its installed icon theme entry.
        QGuiApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(platform::desktopId),
                                                        QIcon(QStringLiteral(":/app-icon/256x256/quillmoor.png"))));
    };
    if (mainWindow->isVisible())
        QObject::connect(mainWindow, &QQuickWindow::frameSwapped, &app, setIcon,
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        QTimer::singleShot(0, &app, setIcon);
    StartupTrace::mark("launched, event loop starts");
    return QApplication::exec();
}

}  // namespace quillmoor
