// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A listing of a folder tree as a file browser shows it to the user: hidden items (names that
// begin with ".") and the insides of packages (".app", ".bundle", ... folders) are left out,
// symbolic links below the root are never followed. File systems mounted inside the tree are
// entered, each folder at most once (a bind mount of a folder inside itself is no loop).

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace quillmoor::platform {

struct VisibleItem {
    std::string_view path;  // the root as given, without a trailing "/", then "/" and the names below
    std::string_view name;
    const struct stat& status;  // lstat of the item
};

enum class VisitStep { next, skipFolder, stop };

enum class VisibleTreeResult {
    listed,      // the walk ran to its end
    stopped,     // the visitor answered stop
    unreadable,  // the root is not a folder that can be opened (a file, a dangling link, a link loop)
};

// Why a folder was not looked through.
enum class ClosedFolder {
    noPermission,  // opening or listing it was refused
    missing,       // it is not there (any more)
    notFolder,     // it is a file, a dangling link or a link loop
    tooDeep,       // nested deeper than 256 levels
    unreadable,    // any other failure
};
using ClosedFolderCallback = std::function<void(std::string_view path, ClosedFolder why)>;

// The reason for a failed open or listing of a folder, from its errno.
ClosedFolder closedFolderOf(int error);

// Walks `root` (a link given as the root itself is followed) depth first in listing order and
// calls `visit` for every visible folder, regular file and other entry whose status could be
// read; symbolic links, devices, sockets and FIFOs are passed over without a status call when the
// listing names their type. Folders are entered after their own visit unless it answers
// skipFolder; packages, folders already entered in this walk (same device and inode) and folders
// nested deeper than 256 levels are not entered. A folder, the root included, that cannot be
// opened or listed to its end, or is too deep, goes to `closed` with the reason and is passed over.
VisibleTreeResult walkVisibleTree(const std::string& root, const std::function<VisitStep(const VisibleItem&)>& visit,
                                  const ClosedFolderCallback& closed = nullptr);

// True for a folder name that macOS treats as a package (a single document or bundle): ".app",
// ".bundle", ".framework", ".plugin", ".kext", ".photoslibrary", ".rtfd", in any letter case.
bool isPackageName(std::string_view name);

}  // namespace quillmoor::platform
