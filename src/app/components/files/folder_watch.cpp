// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/files/folder_watch.h"

#include "platform/folder_listing.h"
#include "support/path_text.h"

namespace quillmoor {

// Climbs parent by parent to a folder that can be watched, and brings a watcher's set in line with
// a wanted list; an empty path ends as "/".
std::string watchableFolder(std::string path) {
    while (!path.empty() && path != "/" && !platform::isRealFolder(path)) path = std::string(parentPath(path));
    return path.empty() ? std::string("/") : path;
}

void watchOnly(QFileSystemWatcher& watcher, const QStringList& wanted) {
    QStringList stale;
    for (const QString& path : watcher.directories())
        if (!wanted.contains(path)) stale << path;
    // Qt warns when handed an empty list, so both calls are skipped when there is nothing to
    // change.
    if (!stale.isEmpty()) watcher.removePaths(stale);
    QStringList fresh;
    for (const QString& path : wanted)
        if (!watcher.directories().contains(path)) fresh << path;
    if (!fresh.isEmpty()) watcher.addPaths(fresh);
}

}  // namespace quillmoor
