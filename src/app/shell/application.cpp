#include "app/shell/application.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

#include "app/app_context.h"
#include "app/menubar/tray_presence.h"
#include "core/scan/walker.h"
#include "platform/support_folder.h"
#include "platform/system_info.h"
#include "platform/user_defaults.h"

namespace quillmoor {

int runApplication(int argc, char** argv) {
    return runApplication(argc, argv, {});
}

int runApplication(int argc, char** argv, const std::function<void(QQuickWindow*)>& mainWindowShown) {
    platform::raiseOpenFileLimit();
    // QApplication, not QGuiApplication: the tray icon is a Widgets class. The screens stay Qt Quick.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName("Quillmoor");
    QGuiApplication::setOrganizationName("Quillmoor");
    QGuiApplication::setApplicationDisplayName("Quillmoor");
    QGuiApplication::setDesktopFileName("quillmoor");
    QQuickStyle::setStyle("Basic");

    // Quitting stops every scan; a job blocked in the kernel is left behind, never waited for.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Walker::cancelAllScans(); });

    // Declared before the engine: the engine's singletons point into it until the engine is gone.
    const auto context = AppContext::live();
    QQmlApplicationEngine engine;
    context->install(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QString::fromLatin1(mainWindowUrl)));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* mainWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (mainWindowShown && mainWindow) mainWindowShown(mainWindow);

    const auto defaults = platform::UserDefaults::open(platform::defaultsFile());
    const auto showMain = [mainWindow] {
        if (!mainWindow) return;
        mainWindow->show();
        mainWindow->raise();
        mainWindow->requestActivate();
    };
    // Until the session loader runs the app, the items that need a session open the main window.
    TrayPresence tray(*context, *defaults, {showMain, showMain, showMain, showMain, showMain});
    return QApplication::exec();
}

}  // namespace quillmoor
