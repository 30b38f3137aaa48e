// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the session loader wires the alerts to its session, in two steps:
//
//   1. At start-up (before any session exists):
//        auto notifications = std::make_unique<NotificationService>(defaults, liveDesktopNotifications());
//        notifications->router().openMain = [loader] { loader->openMain(); };
//   2. Once its session exists:
//        watcher_ = startSessionAlerts(*notifications, *session, appsChanged);
//      which starts the 60 s check loop, starts the trashed-app watcher (kept by the loader, and
//      destroyed before the service) and installs the session's cleaned-in-background hook. Each
//      app the watcher reports is recorded on the session (`appLeft`), then `appsChanged` asks
//      for the apps to be listed again, and last the service hears of it for its notice.
//
// Thread: GUI thread.

#include <functional>
#include <memory>
#include <vector>

#include "app/alerts/notification_service.h"
#include "app/alerts/trashed_app_watcher.h"

namespace quillmoor {

class QuillmoorSession;

// The launcher apps of the inventory that live in the home folder (AppImages and programs the
// user installed), for the trashed-app watcher to follow.
std::vector<TrashedAppWatcher::Launcher> launchersOf(const std::vector<AppInfo>& inventory);

// The service's view of `session`; once the session is gone it reads as "no scan yet".
NotificationService::Session alertSession(QuillmoorSession& session);

// The notification server on the session bus, sending the app's picture with each notification;
// null when there is no session bus.
std::shared_ptr<platform::DesktopNotifications> liveDesktopNotifications();

// What one report of the watcher does, on the GUI thread: `session` (may be null) records the app
// and what it left, `appsChanged` (may be empty) asks for the apps to be listed again, and then
// the service decides on its notice.
void appTrashed(const TrashedAppReport& report, QuillmoorSession* session, const std::function<void()>& appsChanged,
                NotificationService& service, const NotificationService::Session& port);

// Step 2 above. The watcher reports on its own queue; each report reaches the session, then
// `appsChanged` (may be empty), then the service, on the GUI thread. The returned watcher must not
// outlive the service.
std::unique_ptr<TrashedAppWatcher> startSessionAlerts(NotificationService& service, QuillmoorSession& session,
                                                      std::function<void()> appsChanged = {});

}  // namespace quillmoor
