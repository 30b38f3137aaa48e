// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace quillmoor::platform {

// Lists one folder level through opendir and readdir, either as plain names or split into real
// folders and a count of other entries. The sorted variant builds on the plain one, while the
// split variant runs its own loop because it must tell a failed read from an empty folder. Every
// opened stream is closed before its function returns.
std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> sortedEntryNames(const std::string& folder) {
    auto names = entryNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<FolderEntries> folderEntries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    FolderEntries out;
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    // readdir returns null both at the end and on an error, so errno must be zero before each
    // call. The reset at the loop's end covers the status call, which may set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The listing's own type when the file system gives one, else the entry's status.
        const bool isFolder =
            entry->d_type == DT_UNKNOWN ? isRealFolder(prefix + std::string(name)) : entry->d_type == DT_DIR;
        if (isFolder)
            out.folders.emplace_back(name);
        else
            ++out.others;
        errno = 0;
    }
    // A listing cut short by a read error is not the folder's whole content.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) return std::nullopt;
    return out;
}

bool isRealFolder(const std::string& path) {
    struct stat st {};
    // lstat describes a link itself, so a link to a folder gives false, as does a missing path.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace quillmoor::platform
