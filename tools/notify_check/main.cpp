// SPDX-License-Identifier: GPL-3.0-or-later
// quillmoor-notify-check: posts a low-disk notice through the desktop's real notification server
// (the threshold set to 100 % forces it) and prints where the user's answer leads, so the notices
// and their buttons can be checked by hand on a desktop or under Xvfb with a notification daemon.
//
//     quillmoor-notify-check [seconds to wait for an answer, default 60]

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "app/alerts/notification_service.h"
#include "app/alerts/session_alerts.h"

using namespace quillmoor;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int wait = argc > 1 ? std::atoi(argv[1]) : 60;
    auto defaults = platform::UserDefaults::inMemory();
    auto center = liveDesktopNotifications();
    if (!center) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    NotificationService service(*defaults, center);
    auto settings = service.scheduler().settings();
    settings.thresholdPercent = 100;
    service.scheduler().setSettings(settings);
    service.router().openMain = [] { std::printf("open main window\n"); };
    QObject::connect(&service.router(), &AlertRouter::pendingChanged, &app, [&] {
        const auto& pending = service.router().pending();
        const char* kinds[] = {"leftovers", "overview", "cleanup"};
        std::printf("pending: %s\n", pending ? kinds[int(pending->kind)] : "none");
        std::fflush(stdout);
        app.quit();
    });

    NotificationService::Session session;
    session.hasSummary = [] { return true; };
    session.home = [] { return qEnvironmentVariable("HOME", QStringLiteral("/")).toStdString(); };
    session.reclaimable = [] { return std::int64_t(1'234'000'000); };
    session.growth = [] { return std::optional<Growth>(); };
    session.appInventory = [] { return std::make_shared<const std::vector<AppInfo>>(); };
    session.tree = [] { return std::shared_ptr<const SizeNode>(); };
    session.recentlyUninstalled = [] { return std::map<std::string, Date>(); };

    QCoro::waitFor(service.check(session));
    std::printf("posted; waiting %d s for an answer\n", wait);
    std::fflush(stdout);
    QTimer::singleShot(wait * 1000, &app, &QGuiApplication::quit);
    return app.exec();
}
