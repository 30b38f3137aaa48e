#include "app/shell/application.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

#include "app/app_context.h"
#include "core/scan/walker.h"
#include "platform/system_info.h"

namespace quillmoor {

int runApplication(int argc, char** argv) {
    return runApplication(argc, argv, {});
}

int runApplication(int argc, char** argv, const std::function<void(QQuickWindow*)>& mainWindowShown) {
    platform::raiseOpenFileLimit();
    QGuiApplication app(argc, argv);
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
    if (mainWindowShown)
        if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first())) mainWindowShown(window);
    return QGuiApplication::exec();
}

}  // namespace quillmoor
