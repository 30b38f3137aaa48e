// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notices apps the user removes, so the notification service can record them and offer to clean
// what they left behind:
//  - a ".app" bundle that leaves an app folder and arrives in the Trash within 60 s under the
//    same name (the name the item had before it was trashed, read from its ".trashinfo", since
//    the Trash renames items whose name is taken), reported with its bundle identifier;
//  - a launcher app the user installed in the home folder (an AppImage, a program or its own
//    folder: `setLaunchers`) whose file leaves and arrives in the Trash within 60 s, reported
//    with its desktop id;
//  - a Flatpak app whose installation vanished (its "current" link no longer resolves) while its
//    data folder "~/.var/app/<id>" stays, reported with its app id. Flatpak apps never pass
//    through the Trash.
// Each removal is reported once: a paired name leaves the list of vanished names, and names that
// find no partner are forgotten after 60 s.
//
// File events come from inotify (QFileSystemWatcher on the thread that owns the watcher), coalesced
// to one pass per second; a missing app folder is watched through its parent. Each pass runs on
// the serial utility queue "quillmoor.trashWatcher", which alone touches the watcher's state, and
// calls `onTrashed` there: receivers hop to their own thread. Nothing is reported to the user or
// logged for unreadable folders: an unreadable app folder counts as empty, an unreadable Trash
// ends the pass and the vanished names wait until they age out.

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/alerts/trashed_app_report.h"
#include "support/date.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

class TrashedAppWatcher : public QObject {
    Q_OBJECT
public:
    using Trashed = TrashedAppReport;

    struct Places {
        std::vector<std::string> folders;       // the app folders holding ".app" bundles, in order
        std::string trash;                      // the home Trash folder (holding "files" and "info")
        std::vector<std::string> flatpakRoots;  // the installations' "app" folders
        std::string home;                       // whose ".var/app" holds the Flatpak apps' data
    };

    // A launcher app's files in the home folder, as the inventory lists them.
    struct Launcher {
        std::string id;    // the desktop id
        std::string name;  // its name in the launcher
        std::string path;  // the AppImage, the program or the app's own folder
        bool operator==(const Launcher&) const = default;
    };

    static constexpr int latencyMs = 1000;

    // `onTrashed` must be safe to call from another thread. Reads nothing yet.
    TrashedAppWatcher(
        Places places, std::function<void(Trashed)> onTrashed, std::function<Date()> now = [] { return Date::now(); },
        QObject* parent = nullptr);
    ~TrashedAppWatcher() override;

    // Takes the first snapshot and starts watching; a second call does nothing. Returns at once.
    void start();
    // One pass now, as if files had changed (also what every coalesced event batch runs).
    void changed();
    // The launcher apps to follow from now on (the inventory's, each time it changes).
    void setLaunchers(std::vector<Launcher> launchers);
    // Whether the first snapshot is taken and its folders are watched: changes from then on are
    // seen.
    bool watching() const { return !files_.directories().isEmpty(); }

private:
    struct State;
    void watch(const std::vector<std::string>& paths);
    // Watches the state's paths, from its queue.
    static void rewatch(const QPointer<TrashedAppWatcher>& guard, const State& state);

    std::shared_ptr<State> state_;
    QFileSystemWatcher files_;
    QTimer coalesce_;
    bool started_ = false;
    // Last, so it goes first: its destructor waits for a pass in flight, whose queued hand-back
    // to this object is then dropped with the object's pending events.
    DispatchQueue queue_{"quillmoor.trashWatcher", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
                         DispatchQueue::ownedLimit};
};

}  // namespace quillmoor
