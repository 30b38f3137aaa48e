// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Follows the desktop's applications folders, so an app installed or removed shows in the app
// list, the inventory and the leftovers without a new scan: the launcher's folders, the Flatpak
// installations' exports and the Snap desktop folder. A folder that does not exist yet is watched
// through its nearest existing ancestor, whose changes only re-aim the watch (or, when the folder
// appeared, count as a change). A burst of changes (a package manager writes many files) makes one
// call `settleMs` after its last event.
//
// File events come from inotify (QFileSystemWatcher). Thread: GUI thread.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/apps/trashed_app.h"

namespace quillmoor {

class AppFoldersWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int settleMs = 2000;

    // Reads nothing yet.
    AppFoldersWatcher(std::vector<std::string> folders, std::function<void()> changed, QObject* parent = nullptr);

    // This machine's: platform::applicationFolders(), "<installation>/exports/share/applications"
    // of each Flatpak installation and "/var/lib/snapd/desktop/applications", each once.
    static std::vector<std::string> desktopFolders();
    // Where the programs of the gone apps `trashed` would be back: each one's folder and, for an
    // AppImage, every folder its copies are looked for in (platform::appImageFolders, with the
    // folders the last scan saw AppImages in, `scanned`); each once, never `home` itself, whose
    // every change would list the apps again. Reads "user-dirs.dirs": not for the GUI thread.
    static std::vector<std::string> programFolders(const std::map<std::string, TrashedApp>& trashed,
                                                   const std::string& home,
                                                   const std::vector<std::string>& scanned = {});

    // Starts watching; a second call does nothing.
    void start();
    // Folders followed besides the desktop's (where gone apps' programs were, so one downloaded
    // again there is noticed at once), in place of the previous ones.
    void setExtraFolders(std::vector<std::string> folders);
    // What a file event on `path` does: a watched folder's change is counted (and calls once the
    // burst settles); an ancestor's re-aims the watch, counted when a folder appeared.
    void noticeChange(const QString& path);
    // An app went elsewhere than these folders (its program moved to the Trash): counted as a
    // change of theirs, settling with any burst of their own.
    void noticeAppsChanged();
    // The call a settling burst would make, now (for a caller that cannot wait); nothing when none
    // is pending.
    void flush();
    bool pending() const { return settle_.isActive(); }
    // What is watched now, in order.
    QStringList watched() const;

private:
    void rewatch();

    std::vector<std::string> folders_;
    std::size_t desktopCount_ = 0;   // the first folders are the desktop's, the rest extra
    std::set<std::string> present_;  // folders that exist, as last looked
    std::function<void()> changed_;
    QFileSystemWatcher files_;
    QTimer settle_;
    bool started_ = false;
};

}  // namespace quillmoor
