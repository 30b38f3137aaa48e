// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/session_wiring.h"

#include <qcoro/qcorotask.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include "app/alerts/session_alerts.h"
#include "app/shell/bring_forward.h"
#include "app/shell/shell_model.h"
#include "core/scan/full_disk_access_probe.h"
#include "core/session/session_loader.h"
#include "platform/support_folder.h"
#include "support/dispatch_queue.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Probes Full Disk Access away from the GUI thread and applies the answer to the shell; access
// that turns from denied to granted rescans, so the folders it opened are counted.
QCoro::Task<void> probeAccess(DispatchQueue* queue, QPointer<ShellModel> shell, QPointer<SessionLoader> loader) {
    std::function<bool()> probe = [] { return FullDiskAccessProbe::granted(platform::homeFolder()); };
    const bool granted = co_await offMain(*queue, probe);
    if (!shell) co_return;
    const bool wasDenied = shell->access() == ShellModel::AccessDenied;
    shell->setAccess(granted ? ShellModel::AccessGranted : ShellModel::AccessDenied);
    if (wasDenied && granted && loader && loader->session()) {
        qCInfo(logApp) << "Full Disk Access was granted; scanning again";
        loader->session()->startRescan(QualityOfService::userInitiated);
    }
}

// Follows the folders where the gone apps' programs would be back, as the session records them
// now; the folders are worked out away from the GUI thread (they read "user-dirs.dirs").
QCoro::Task<void> followGonePrograms(DispatchQueue* queue, QPointer<AppFoldersWatcher> folders,
                                     QPointer<QuillmoorSession> session) {
    if (!folders || !session) co_return;
    const auto extras = session->extras();
    std::function<std::vector<std::string>()> work = [trashed = session->trashedApps(), home = session->home(),
                                                      scanned = extras ? extras->appImageFolders
                                                                       : std::vector<std::string>{}] {
        return AppFoldersWatcher::programFolders(trashed, home, scanned);
    };
    std::vector<std::string> found = co_await offMain(*queue, work);
    if (folders) folders->setExtraFolders(std::move(found));
}

}  // namespace

SessionWiring::SessionWiring(SessionLoader& loader, platform::UserDefaults& defaults,
                             std::shared_ptr<platform::DesktopNotifications> center, QObject* parent)
    : QObject(parent),
      loader_(loader),
      notifications_(std::make_unique<NotificationService>(defaults, std::move(center))) {
    const QPointer<SessionWiring> self(this);
    notifications_->router().openMain = [self] {
        if (self) self->bringWindowForward();
    };
    // The window sees the session first, then its alerts start (before the session's own start).
    connect(&loader_, &SessionLoader::sessionChanged, this, &SessionWiring::handOver);
    connect(&loader_, &SessionLoader::sessionChanged, this, &SessionWiring::sessionCreated);
    connect(&loader_, &SessionLoader::failureChanged, this, &SessionWiring::handOver);
}

SessionWiring::~SessionWiring() {
    // The watcher reports to the service: it goes first.
    watcher_.reset();
}

void SessionWiring::attach(QQuickWindow* window) {
    window_ = window;
    if (!window) return;
    if (auto* model = shell()) {
        model->setRouter(&notifications_->router());
    } else {
        qCWarning(logApp) << "The main window has no shell; alerts cannot select a section";
    }
    handOver();
    checkAccess();
    // Access may change while the application is in the background: probe again on each return.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) checkAccess();
    });
}

void SessionWiring::openMainWindow(std::optional<AlertRouter::Destination> at) {
    if (at) notifications_->router().setPending(*at);
    bringWindowForward();
}

void SessionWiring::bringWindowForward() {
    if (opener_)
        opener_();
    else if (window_)
        bringForward(*window_);
}

void SessionWiring::handOver() {
    if (!window_) return;
    QuillmoorSession* session = loader_.session();
    window_->setProperty("session", QVariant::fromValue<QObject*>(session));
    window_->setProperty("failure", loader_.failureText());
}

void SessionWiring::sessionCreated() {
    QuillmoorSession* session = loader_.session();
    if (!session || watcher_) return;
    const QPointer<QuillmoorSession> listed(session);
    appFolders_ = std::make_unique<AppFoldersWatcher>(AppFoldersWatcher::desktopFolders(), [listed] {
        if (!listed) return;
        [[maybe_unused]] auto refresh = listed->refreshApps();
    });
    appFolders_->start();
    // A gone app's program downloaded again where it was, or a copy of a gone AppImage where the
    // home keeps programs, makes its data its own again.
    const auto followPrograms = [this, folders = QPointer<AppFoldersWatcher>(appFolders_.get()), listed] {
        [[maybe_unused]] auto task = followGonePrograms(&programFolders_, folders, listed);
    };
    connect(session, &QuillmoorSession::trashedAppsChanged, appFolders_.get(), followPrograms);
    // A scan may have met AppImages in new folders.
    connect(session, &QuillmoorSession::extrasChanged, appFolders_.get(), followPrograms);
    followPrograms();
    // An app trashed by hand is listed again with the desktop's own changes, in one refresh.
    const QPointer<AppFoldersWatcher> folders(appFolders_.get());
    watcher_ = startSessionAlerts(*notifications_, *session, [folders] {
        if (folders) folders->noticeAppsChanged();
    });
}

ShellModel* SessionWiring::shell() const {
    return window_ ? qobject_cast<ShellModel*>(window_->property("shellModel").value<QObject*>()) : nullptr;
}

void SessionWiring::checkAccess() {
    const QPointer<ShellModel> model(shell());
    const QPointer<SessionLoader> loader(&loader_);
    probeAccess(&accessProbes_, model, loader);
}

}  // namespace quillmoor
