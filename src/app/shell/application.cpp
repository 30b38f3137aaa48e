#include "app/shell/application.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include "core/scan/walker.h"
#include "platform/system_info.h"

namespace quillmoor {

int runApplication(int argc, char** argv) {
    platform::raiseOpenFileLimit();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Quillmoor");
    QGuiApplication::setOrganizationName("Quillmoor");
    QGuiApplication::setApplicationDisplayName("Quillmoor");
    QGuiApplication::setDesktopFileName("quillmoor");
    QQuickStyle::setStyle("Basic");

    // Quitting stops every scan; a job blocked in the kernel is left behind, never waited for.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Walker::cancelAllScans(); });

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QString::fromLatin1(mainWindowUrl)));
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}

}  // namespace quillmoor
