// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/running_apps.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include "app/components/text/key_text.h"
#include "support/log.h"
#include "support/queued_call.h"

namespace quillmoor {

// Keeps the last running answer per app and asks again off the GUI thread. refresh notes the app
// in last_ and queues one check; its result is posted back to settle, which stores it and emits
// answered only when it differs from the one before. A change in the watched folders, or a new
// check from followSession, repeats the question for last_ alone.
RunningApps::RunningApps(Check check, QObject* parent)
    : QObject(parent), check_(std::move(check)), own_(static_cast<bool>(check_)) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &RunningApps::onFolderChanged);
    if (!own_) watchInstances(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

void RunningApps::followSession(Check sessionCheck) {
    if (own_) return;
    // An empty check answers false, as the session's own does.
    check_ =
        sessionCheck ? std::move(sessionCheck) : Check([](const std::string&, const std::string&) { return false; });
    if (last_) refresh(last_->appID, last_->bundleID, last_->runsFrom);
}

void RunningApps::watchInstances(const QString& runtimeDir) {
    if (const auto watched = watcher_.directories(); !watched.isEmpty()) watcher_.removePaths(watched);
    runtimeDir_ = runtimeDir;
    if (runtimeDir_.isEmpty()) return;
    // The runtime folder too, for the instance folder to come (again).
    if (!watcher_.addPath(runtimeDir_)) {
        qCInfo(logApp) << "apps: running apps are polled only; can't watch" << runtimeDir_;
        return;
    }
    const QString instances = QDir(runtimeDir_).filePath(QStringLiteral(".flatpak"));
    if (QFileInfo(instances).isDir()) watcher_.addPath(instances);
}

void RunningApps::onFolderChanged() {
    // The instance folder came (the runtime folder changed) or an instance came or went.
    const QString instances = QDir(runtimeDir_).filePath(QStringLiteral(".flatpak"));
    // The watcher drops a folder once it is deleted, so an instance folder that comes back has to
    // be added anew.
    if (!watcher_.directories().contains(instances) && QFileInfo(instances).isDir()) watcher_.addPath(instances);
    if (!last_) return;
    // The check under way may have looked before this change, and refresh would ignore a second
    // request, so settle is left to ask again.
    if (asking_.contains(last_->appID)) {
        askAgain_.insert(last_->appID);
        return;
    }
    refresh(last_->appID, last_->bundleID, last_->runsFrom);
}

std::optional<bool> RunningApps::known(const std::string& appID) const {
    const auto it = answers_.find(appID);
    return it == answers_.end() ? std::nullopt : std::optional(it->second);
}

void RunningApps::refresh(const std::string& appID, const std::optional<std::string>& bundleID,
                          const std::string& runsFrom) {
    if (!bundleID || bundleID->empty()) {
        settle(appID, false);
        return;
    }
    last_ = Asked{appID, *bundleID, runsFrom};
    if (!check_) return;  // asked again once the session's check comes
    // The id stays in asking_ until settle, so repeated polls don't pile up behind a slow check.
    if (!asking_.insert(appID).second) return;
    // This object may be gone when the answer arrives, so the pointer is tested only in the posted
    // call; the check itself works on copies.
    QPointer<RunningApps> self(this);
    checks_.async([self, check = check_, asked = *last_] {
        const bool running = check(asked.bundleID, asked.runsFrom);
        postQueued(qApp, [self, id = asked.appID, running] {
            if (self) self->settle(id, running);
        });
    });
}

void RunningApps::settle(const std::string& appID, bool running) {
    // Must come before the refresh below, which returns early while the id is still in asking_.
    asking_.erase(appID);
    if (askAgain_.erase(appID) && last_ && last_->appID == appID)
        refresh(last_->appID, last_->bundleID, last_->runsFrom);
    const auto before = known(appID);
    answers_[appID] = running;
    // A missing earlier answer differs from false as well, so an app's first answer is always
    // announced.
    if (before != running) emit answered(keyText(appID));
}

}  // namespace quillmoor
