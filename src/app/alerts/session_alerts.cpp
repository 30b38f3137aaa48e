// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alerts/session_alerts.h"

#include <QDBusConnection>
#include <QImage>
#include <QMetaObject>
#include <QPointer>

#include "core/session/quillmoor_session.h"
#include "platform/flatpak.h"
#include "platform/trash.h"

namespace quillmoor {

// Ties one engine session to the notification service. The session is wrapped as a set of
// callbacks that drive the check loop, and a watcher reports removed apps from its own queue to
// the GUI thread, where the session records the app before the notice is considered. The watcher
// also follows the inventory's launcher apps, here those with an id whose source is an AppImage or
// the user's own folder. The caller owns the returned watcher and must destroy it before the
// service.
std::vector<TrashedAppWatcher::Launcher> launchersOf(const std::vector<AppInfo>& inventory) {
    std::vector<TrashedAppWatcher::Launcher> out;
    for (const auto& app : inventory) {
        if (!app.bundle.desktop || !app.bundle.bundleID) continue;
        const AppSource source = app.bundle.desktop->source;
        if (source == AppSource::appImage || source == AppSource::userLocal)
            out.push_back({*app.bundle.bundleID, app.bundle.name, app.bundle.path});
    }
    return out;
}

// The callbacks hold a guarded pointer, so they may outlive the session. Once it is gone they give
// empty answers, and hasSummary returning false makes each check stop at once.
NotificationService::Session alertSession(QuillmoorSession& session) {
    const QPointer<QuillmoorSession> s(&session);
    NotificationService::Session port;
    port.hasSummary = [s] { return s && s->summary().has_value(); };
    port.home = [s] { return s ? s->home() : std::string(); };
    port.reclaimable = [s] { return s ? std::int64_t(s->headlineBytes()) : std::int64_t(0); };
    port.growth = [s] { return s ? s->growth() : std::nullopt; };
    port.appInventory = [s]() -> std::shared_ptr<const std::vector<AppInfo>> {
        return s ? s->appInventorySnapshot() : nullptr;
    };
    port.tree = [s]() -> std::shared_ptr<const SizeNode> {
        const auto extras = s ? s->extras() : nullptr;
        if (!extras) return nullptr;
        return {extras, &extras->tree};  // shares the extras' tree, kept alive by them
    };
    port.recentlyUninstalled = [s] { return s ? s->recentlyUninstalled() : std::map<std::string, Date>{}; };
    port.scanQueues = session.scanQueues();
    return port;
}

// Null without a session bus, which the service accepts: it then logs notices instead of showing
// them.
std::shared_ptr<platform::DesktopNotifications> liveDesktopNotifications() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return nullptr;
    auto notifications = std::make_shared<platform::DBusNotifications>(bus);
    notifications->setIcon(QImage(QStringLiteral(":/app-icon/64x64/quillmoor.png")));
    return notifications;
}

void appTrashed(const TrashedAppReport& report, QuillmoorSession* session, const std::function<void()>& appsChanged,
                NotificationService& service, const NotificationService::Session& port) {
    // What the app left is known whatever the notifications; the notice comes after.
    if (session) session->appLeft(report.bundleID, report.name);
    if (appsChanged) appsChanged();
    // The coroutine goes on without its task, and it took the report and the port by value, so
    // neither reference has to outlive this call.
    [[maybe_unused]] auto notice = service.appTrashed(report, port);
}

std::unique_ptr<TrashedAppWatcher> startSessionAlerts(NotificationService& service, QuillmoorSession& session,
                                                      std::function<void()> appsChanged) {
    const NotificationService::Session port = alertSession(session);
    service.start(port);

    TrashedAppWatcher::Places places{session.appRoots(), platform::homeTrashFolder(), platform::flatpakAppRoots(),
                                     session.home()};
    NotificationService* target = &service;
    const QPointer<QuillmoorSession> s(&session);
    const auto left = [target, port, s, appsChanged = std::move(appsChanged)](const TrashedAppReport& report) {
        appTrashed(report, s, appsChanged, *target, port);
    };
    auto watcher = std::make_unique<TrashedAppWatcher>(places, [target, left](const TrashedAppReport& report) {
        // On the watcher's queue; the service outlives the watcher, whose queue drains first.
        QMetaObject::invokeMethod(
            target, [left, report] { left(report); }, Qt::QueuedConnection);
    });
    watcher->start();
    // The launcher apps of the home folder, as each inventory lists them.
    const auto follow = [watcher = QPointer<TrashedAppWatcher>(watcher.get()),
                         s = QPointer<QuillmoorSession>(&session)] {
        if (watcher && s) watcher->setLaunchers(launchersOf(s->appInventory()));
    };
    // The watcher is the connection's context, so destroying it ends the connection. The signal
    // tells only of later changes, hence the direct call that follows for the inventory already
    // there.
    QObject::connect(&session, &QuillmoorSession::appInventoryChanged, watcher.get(), follow);
    follow();

    const QPointer<NotificationService> guard(&service);
    // The session may outlive the service, so the callback checks the guard first.
    session.onCleanedInBackground = [guard](const CleanReport& report) {
        if (guard) guard->cleaned(report);
    };
    return watcher;
}

}  // namespace quillmoor
