// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/app_folders_watcher.h"

#include <algorithm>

#include "app/components/files/folder_watch.h"
#include "app/components/text/key_text.h"
#include "platform/desktop_apps.h"
#include "platform/desktop_entry.h"
#include "platform/flatpak.h"
#include "support/path_text.h"

namespace quillmoor {

// Turns directory events from one QFileSystemWatcher into a single delayed callback. The folders
// sit in one list, the fixed ones first and the replaceable ones behind, and rewatch() derives
// from it both the paths to watch and the set of folders that exist. An event re-aims the watch
// first and only then decides whether to start the timer; the timer's end or flush() runs the
// callback. Nothing is watched until start().
AppFoldersWatcher::AppFoldersWatcher(std::vector<std::string> folders, std::function<void()> changed, QObject* parent)
    : QObject(parent), folders_(std::move(folders)), desktopCount_(folders_.size()), changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { changed_(); });
    connect(&files_, &QFileSystemWatcher::directoryChanged, this, &AppFoldersWatcher::noticeChange);
}

std::vector<std::string> AppFoldersWatcher::desktopFolders() {
    std::vector<std::string> folders = platform::applicationFolders();
    for (const auto& installation : platform::flatpakInstallations())
        folders.push_back(joinPath(installation, "exports/share/applications"));
    folders.emplace_back("/var/lib/snapd/desktop/applications");
    std::vector<std::string> out;
    // A linear search drops repeats while keeping the order in which folders were found, which a
    // set would lose.
    for (auto& folder : folders)
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    return out;
}

std::vector<std::string> AppFoldersWatcher::programFolders(const std::map<std::string, TrashedApp>& trashed,
                                                           const std::string& home,
                                                           const std::vector<std::string>& scanned) {
    std::vector<std::string> out;
    for (const auto& [id, app] : trashed) {
        if (!app.program) continue;
        // The gone file's name is all that tells it was an AppImage.
        const bool appImage = asciiLower(lastComponent(*app.program)).ends_with(".appimage");
        std::vector<std::string> folders{std::string(parentPath(*app.program))};
        if (appImage) folders = platform::appImageFolders(*app.program, home, scanned);
        for (auto& folder : folders)
            if (folder != home && std::find(out.begin(), out.end(), folder) == out.end())
                out.push_back(std::move(folder));
    }
    return out;
}

void AppFoldersWatcher::start() {
    if (started_) return;
    started_ = true;
    rewatch();
}

void AppFoldersWatcher::setExtraFolders(std::vector<std::string> folders) {
    // Cuts the list back to the desktop's folders. Extras are only ever appended, so the first
    // `desktopCount_` entries stay untouched.
    folders_.resize(desktopCount_);
    for (auto& folder : folders)
        if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
            folders_.push_back(std::move(folder));
    if (started_) rewatch();
}

void AppFoldersWatcher::noticeChange(const QString& path) {
    const std::string changed = path.toStdString();
    // Copied before rewatch(), which clears and refills `present_`.
    const std::set<std::string> before = present_;
    rewatch();
    const bool own = std::find(folders_.begin(), folders_.end(), changed) != folders_.end();
    // With "/a/b" missing and "/a" watched in its place, a new "/a/x" leaves `present_` as it was
    // and starts nothing, while a new "/a/b" enters it and counts.
    if (own || present_ != before) settle_.start();  // restarted by each event of a burst
}

void AppFoldersWatcher::noticeAppsChanged() {
    settle_.start();
}

void AppFoldersWatcher::flush() {
    if (!settle_.isActive()) return;
    // Stopped first, so the timeout cannot make the same call again and pending() is already false
    // inside the callback.
    settle_.stop();
    changed_();
}

QStringList AppFoldersWatcher::watched() const {
    QStringList out = files_.directories();
    out.sort();
    return out;
}

void AppFoldersWatcher::rewatch() {
    present_.clear();
    QStringList wanted;
    for (const auto& folder : folders_) {
        const std::string target = watchableFolder(folder);
        // Getting the folder itself back, not an ancestor, means that it exists.
        if (target == folder) present_.insert(folder);
        const QString path = keyText(target);
        // Several missing folders can share one ancestor, which is listed once.
        if (!wanted.contains(path)) wanted << path;
    }
    watchOnly(files_, wanted);
}

}  // namespace quillmoor
