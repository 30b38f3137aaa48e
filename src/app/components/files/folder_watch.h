// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Watching folders that may not be there yet: inotify cannot watch what is missing, so such a
// folder is watched through its nearest existing ancestor, which tells when it appears.

#include <QFileSystemWatcher>
#include <QStringList>
#include <string>

namespace quillmoor {

// The folder itself when it exists, else its nearest existing ancestor ("/" at the last).
// Thread-safe: it only looks at the disk.
std::string watchableFolder(std::string path);

// Makes `watcher` watch exactly the folders `wanted` names: those no longer wanted are let go,
// new ones added, the rest kept as they are.
void watchOnly(QFileSystemWatcher& watcher, const QStringList& wanted);

}  // namespace quillmoor
