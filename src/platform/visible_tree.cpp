// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/visible_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <unordered_set>

#include "platform/file_ops.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Walks a folder tree recursively through open directory descriptors and reports items to a
// visitor. The entry function opens the root and hands its descriptor to a walk object, which
// lists one folder, shows each accepted entry to the visitor and descends into folders before
// reading the next entry. All levels share one path string, so each must restore its length after
// an entry. A stop answer returns as false through every level, while a folder that fails is
// reported and the walk goes on.
constexpr int maxDepth = 256;

// Inode numbers are unique only within one file system, so the device is part of the key.
struct FolderKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderKey&) const = default;
};
struct FolderKeyHash {
    std::size_t operator()(const FolderKey& key) const noexcept {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(key.ino) * 31 +
                                          static_cast<std::uint64_t>(key.dev));
    }
};

class Walk {
public:
    // The callbacks are kept by reference and must outlive the walk. An empty path stands for the
    // root "/".
    Walk(std::string path, const std::function<VisitStep(const VisibleItem&)>& visit,
         const ClosedFolderCallback& closed)
        : path_(std::move(path)), visit_(visit), closed_(closed) {}

    // Notes a folder as entered; false when this walk entered it before (a bind mount met again).
    bool enter(const struct stat& st) { return entered_.insert(FolderKey{st.st_dev, st.st_ino}).second; }

    void close(ClosedFolder why) {
        if (closed_) closed_(path_.empty() ? std::string_view("/") : std::string_view(path_), why);
    }

    // Lists the open folder `fd` (taken over) whose path is path_; false when the visitor stopped.
    bool list(int fd, int depth) {
        DIR* stream = ::fdopendir(fd);
        if (!stream) {
            // The reason is taken before closing the descriptor, which could overwrite errno. A
            // failed fdopendir leaves the descriptor open, hence the explicit close.
            close(closedFolderOf(errno));
            ::close(fd);
            return true;
        }
        bool keepGoing = true;
        while (keepGoing) {
            // readdir returns null both at the end and on an error; only an errno cleared
            // beforehand tells them apart.
            errno = 0;
            const dirent* entry = ::readdir(stream);
            if (!entry) {
                if (errno != 0) close(closedFolderOf(errno));
                break;
            }
            const std::string_view name = entry->d_name;
            // This also drops "." and "..".
            if (name.empty() || name.front() == '.') continue;
            const unsigned char type = entry->d_type;
            // Some file systems report no type, so DT_UNKNOWN goes on to the status call.
            if (type != DT_UNKNOWN && type != DT_REG && type != DT_DIR) continue;

            struct stat st {};
            if (::fstatat(::dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const std::size_t length = path_.size();
            path_.push_back('/');
            path_.append(name);
            // Both views point into path_, which changes after the call, so a visitor that keeps
            // them must copy. For "/a/b" below "/a", length is 2 and the name starts at 3.
            const VisitStep step = visit_(VisibleItem{path_, std::string_view(path_).substr(length + 1), st});
            if (step == VisitStep::stop) {
                keepGoing = false;
            } else if (step == VisitStep::next && S_ISDIR(st.st_mode) && !isPackageName(name) && enter(st)) {
                // The root has depth 0, so a folder at depth 256 is still listed but its
                // subfolders are not.
                if (depth >= maxDepth) {
                    close(ClosedFolder::tooDeep);
                } else {
                    // O_NOFOLLOW refuses an entry that was replaced by a symbolic link after its
                    // status was read.
                    const int child = ::openat(::dirfd(stream), entry->d_name,
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                    if (child >= 0) {
                        keepGoing = list(child, depth + 1);
                    } else {
                        close(closedFolderOf(errno));
                    }
                }
            }
            path_.resize(length);
        }
        ::closedir(stream);
        return keepGoing;
    }

private:
    std::string path_;
    const std::function<VisitStep(const VisibleItem&)>& visit_;
    const ClosedFolderCallback& closed_;
    std::unordered_set<FolderKey, FolderKeyHash> entered_;
};

}  // namespace

bool isPackageName(std::string_view name) {
    static constexpr std::array<std::string_view, 7> extensions{".app",  ".bundle",        ".framework", ".plugin",
                                                                ".kext", ".photoslibrary", ".rtfd"};
    const std::string lower = asciiLower(name);
    for (const auto extension : extensions) {
        // The strict size comparison means a bare ".app" is no package, while "Foo.APP" is.
        if (lower.size() > extension.size() && lower.ends_with(extension)) return true;
    }
    return false;
}

ClosedFolder closedFolderOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return ClosedFolder::noPermission;
        case ENOENT:
            return ClosedFolder::missing;
        case ENOTDIR:
        case ELOOP:
            return ClosedFolder::notFolder;
        default:
            return ClosedFolder::unreadable;
    }
}

VisibleTreeResult walkVisibleTree(const std::string& root, const std::function<VisitStep(const VisibleItem&)>& visit,
                                  const ClosedFolderCallback& closed) {
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        if (closed) closed(path, closedFolderOf(errno));
        return VisibleTreeResult::unreadable;
    }
    if (path == "/") path.clear();  // children of "/" are "/x", not "//x"
    Walk walk(std::move(path), visit, closed);
    // The root is recorded first, so a bind mount of it further down is not entered again.
    walk.enter(st);
    // Ownership of the descriptor passes to list, which closes it on every path.
    return walk.list(fd.release(), 0) ? VisibleTreeResult::listed : VisibleTreeResult::stopped;
}

}  // namespace quillmoor::platform
