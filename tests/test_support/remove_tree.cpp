// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quillmoor::test {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Deletes the files and links of the open folder and returns the first sub-folder on `device` not
// in `stuck`, given its owner's rights; none when only stuck entries are left. A folder of another
// device (a mount) is stuck: what lies in it is not the test's.
std::optional<std::string> emptyFilesOf(int folder, dev_t device, std::set<std::pair<dev_t, ino_t>>& stuck) {
    const int listing = ::dup(folder);
    if (listing < 0) return std::nullopt;
    DIR* stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> subfolder;
    while (const dirent* entry = ::readdir(stream)) {
        if (isDotName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (stuck.count({st.st_dev, st.st_ino})) continue;
        if (S_ISDIR(st.st_mode) && st.st_dev != device) {
            stuck.insert({st.st_dev, st.st_ino});
        } else if (S_ISDIR(st.st_mode)) {
            ::fchmodat(folder, entry->d_name, (st.st_mode & 07777) | S_IRWXU, 0);
            subfolder = entry->d_name;
            break;
        } else if (::unlinkat(folder, entry->d_name, 0) != 0 && errno != ENOENT)
            stuck.insert({st.st_dev, st.st_ino});
    }
    ::closedir(stream);
    return subfolder;
}

}  // namespace

bool removeTree(const std::string& path) {
    struct stat top {};
    if (::lstat(path.c_str(), &top) != 0) return errno == ENOENT;
    if (!S_ISDIR(top.st_mode)) return ::unlink(path.c_str()) == 0;
    ::chmod(path.c_str(), (top.st_mode & 07777) | S_IRWXU);
    int folder = ::open(path.c_str(), folderFlags);
    if (folder < 0) return false;
    // The names of the folders entered below the top; the walk goes back up through "..".
    std::vector<std::string> below;
    std::set<std::pair<dev_t, ino_t>> stuck;
    while (true) {
        if (auto subfolder = emptyFilesOf(folder, top.st_dev, stuck)) {
            const int child = ::openat(folder, subfolder->c_str(), folderFlags);
            struct stat st {};
            if (child < 0) {
                if (::fstatat(folder, subfolder->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    stuck.insert({st.st_dev, st.st_ino});
                continue;
            }
            ::close(folder);
            folder = child;
            below.push_back(std::move(*subfolder));
            continue;
        }
        if (below.empty()) break;
        struct stat self {};
        ::fstat(folder, &self);
        const int parent = ::openat(folder, "..", folderFlags);
        ::close(folder);
        if (parent < 0) return false;
        folder = parent;
        if (::unlinkat(folder, below.back().c_str(), AT_REMOVEDIR) != 0) stuck.insert({self.st_dev, self.st_ino});
        below.pop_back();
    }
    ::close(folder);
    return ::rmdir(path.c_str()) == 0;
}

}  // namespace quillmoor::test
