// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the apps the Apps screen shows are running, asked through the session's own running
// check, the one its uninstall judges by (the app registry of its deps: a ".app", a process whose
// executable lies in the bundle; a Flatpak, a live instance under $XDG_RUNTIME_DIR/.flatpak/; and
// a launcher app, a process running from what UninstallPlan::runsFrom names, an AppImage by its
// "APPIMAGE" too). The check reads /proc, so every check
// runs on a queue of its own, never on the GUI thread; answers come back on the GUI thread with
// the app's id. The last answer per app is kept for the life of the app (one on the app context's store shelf), so a
// new detail pane starts from it; an app never asked about counts as running until its first
// answer, so its buttons never start enabled.
//
// The screen asks every 2 s while the pane shows; a Flatpak app that starts is seen sooner: the
// instance folder is watched, and a change to it asks again about the app asked about last.
// (Nothing on disk tells of an exit, which the next poll finds.)
//
// Thread: GUI thread (the checks themselves run on the queue).

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "support/dispatch_queue.h"

namespace quillmoor {

class RunningApps : public QObject {
    Q_OBJECT
public:
    // By bundle identifier and what the app runs from ("" for neither); called on the check queue.
    using Check = std::function<bool(const std::string& bundleID, const std::string& runsFrom)>;

    // Without a check, the session's answers once the screen hands it over (followSession); until
    // then no app is asked about, so none counts as stopped.
    explicit RunningApps(Check check = {}, QObject* parent = nullptr);

    // The running check of the session in force (an empty one answers false); ignored when a
    // check was given (tests).
    void followSession(Check sessionCheck);

    // Watches "<runtimeDir>/.flatpak" and `runtimeDir`, where that folder appears; the system's
    // check watches $XDG_RUNTIME_DIR's. An empty folder watches nothing.
    void watchInstances(const QString& runtimeDir);

    // Replaces the check (tests); answers given so far stay.
    void setCheck(Check check) {
        check_ = std::move(check);
        own_ = true;
    }

    // The last answer for the app `appID` (its bundle path); absent before the first.
    std::optional<bool> known(const std::string& appID) const;
    // Asks again, off the GUI thread, by the app's identifier and what it runs from
    // (UninstallPlan::runsFrom); an app without an identifier is never running. A check of the
    // same app already under way is not repeated.
    void refresh(const std::string& appID, const std::optional<std::string>& bundleID,
                 const std::string& runsFrom = {});

signals:
    void answered(const QString& appID);

private:
    void settle(const std::string& appID, bool running);
    void onFolderChanged();

    Check check_;
    bool own_ = false;  // a check given by a test, which the session's never replaces
    std::map<std::string, bool> answers_;
    std::set<std::string> asking_;
    std::set<std::string> askAgain_;  // changed while a check of theirs was under way
    // The app asked about last, with what it was asked by.
    struct Asked {
        std::string appID;
        std::string bundleID;
        std::string runsFrom;
    };
    std::optional<Asked> last_;
    QFileSystemWatcher watcher_;
    QString runtimeDir_;
    // Its items hold nothing of this object: going waits at most ownedLimit for a /proc read that
    // hangs (logged past it).
    DispatchQueue checks_{"quillmoor.runningApps", DispatchQueue::Kind::serial, QualityOfService::userInitiated, 0,
                          DispatchQueue::ownedLimit};
};

}  // namespace quillmoor
