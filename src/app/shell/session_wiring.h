// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Joins the session loader to the rest of the running application: the main window gets the
// loader's session (or its failure text), the Full Disk Access state and the alert router; once
// the session exists its notifications, the trashed-app watcher and the watch on the desktop's
// applications folders (which lists the session's apps again) start; a notification's answer
// brings the main window forward on the section it names.
//
// Made once in the application entry, after the loader and before the QML engine, so the window
// and its shell go first and the watcher is gone before the service it reports to.
//
// Thread: GUI thread.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "app/alerts/notification_service.h"
#include "app/alerts/trashed_app_watcher.h"
#include "app/shell/app_folders_watcher.h"
#include "support/dispatch_queue.h"

class QQuickWindow;

namespace quillmoor {

class SessionLoader;
class ShellModel;

class SessionWiring : public QObject {
    Q_OBJECT
public:
    // `center` may be null (no session bus): then nothing is shown and alerts are not used up.
    SessionWiring(SessionLoader& loader, platform::UserDefaults& defaults,
                  std::shared_ptr<platform::DesktopNotifications> center, QObject* parent = nullptr);
    ~SessionWiring() override;

    // Hands the loader's session and failure to `window` (a MainWindow) now and on each change,
    // gives its shell the router and the access state, and lets alerts open it.
    void attach(QQuickWindow* window);

    // Brings the main window forward, at the section of `at` when given (through the router, the
    // way an answered notice does). For the tray's open and review actions.
    void openMainWindow(std::optional<AlertRouter::Destination> at = std::nullopt);

    // How the window is brought forward; the app delegate's own opening (which also keeps its
    // window policy) when set, else `bringForward`.
    void setWindowOpener(std::function<void()> open) { opener_ = std::move(open); }

    NotificationService& notifications() { return *notifications_; }
    TrashedAppWatcher* trashWatcher() const { return watcher_.get(); }

private:
    void handOver();
    void sessionCreated();
    ShellModel* shell() const;
    void checkAccess();
    void bringWindowForward();

    SessionLoader& loader_;
    std::unique_ptr<NotificationService> notifications_;
    std::unique_ptr<TrashedAppWatcher> watcher_;
    std::unique_ptr<AppFoldersWatcher> appFolders_;
    QPointer<QQuickWindow> window_;
    std::function<void()> opener_;
    // Full Disk Access probes; they hold nothing of this object, so going waits at most ownedLimit
    // for one stuck on a hung mount (logged past it).
    DispatchQueue accessProbes_{"quillmoor.access", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
                                DispatchQueue::ownedLimit};
    // Where the gone apps' programs would be back, worked out off the GUI thread.
    DispatchQueue programFolders_{"quillmoor.program-folders", DispatchQueue::Kind::serial, QualityOfService::utility,
                                  0, DispatchQueue::ownedLimit};
};

}  // namespace quillmoor
