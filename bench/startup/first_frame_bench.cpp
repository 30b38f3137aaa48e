// SPDX-License-Identifier: GPL-3.0-or-later
// Launch to first frame: "app" runs the application's own start-up; "minimal" shows a bare Qt Quick
// window of the same size, the peer every measurement is compared with. Either prints the
// wall-clock time (ns since the epoch) when the first frame has been swapped, then quits.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/shell/application.h"

namespace {

void quitAfterFirstFrame(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("%lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

int minimal(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1080; height: 720; visible: true; color: \"#f5f5f7\" }");
    if (engine.rootObjects().isEmpty()) return 1;
    quitAfterFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().first()));
    return QGuiApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "app") != 0 && std::strcmp(argv[1], "minimal") != 0)) {
        std::fprintf(stderr, "usage: quillmoor-first-frame-bench app|minimal\n");
        return 2;
    }
    if (std::strcmp(argv[1], "minimal") == 0) return minimal(argc, argv);
    return quillmoor::runApplication(argc, argv, quitAfterFirstFrame);
}
