// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_traversal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/log.h"

namespace quillmoor::platform {

namespace {

// Only the deepest this many folders keep their descriptors open, so a very deep tree never runs
// out of them; a folder whose descriptor was closed is reopened through ".." of its child.
constexpr std::size_t maxOpenFolders = 32;
// One buffer of this size serves the whole walk, since descend() copies a folder's names out of it
// before another folder is listed.
constexpr std::size_t listingBufferSize = 64 * 1024;

// One record as getdents64 writes it. Records vary in length, so the reader steps by d_reclen, not
// by sizeof; d_name is declared with one byte but runs on to its terminating NUL.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string_view nameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// One folder being listed. Its names lie back to back in `names`, each ending in NUL, and
// `offsets` holds where each begins; offsets stay right when `names` grows and moves, pointers
// would not.
struct FileTraversal::Frame {
    int fd = -1;
    int level = 0;
    std::size_t pathLength = 0;
    std::size_t nameOffset = 0;
    Entry self;         // the folder's own status, for its directoryPost entry
    bool lost = false;  // its descriptor could not be reopened: entries left are not read
    std::vector<char> names;
    std::vector<std::uint32_t> offsets;
    std::size_t next = 0;
};

// open_ is filled from above_, not from the moved-from parameter; this works because above_ is
// declared first and members are initialised in declaration order.
FileTraversal::FileTraversal(std::string root, bool followRoot, std::vector<FolderID> above)
    : root_(std::move(root)), followRoot_(followRoot), above_(std::move(above)), open_(above_.begin(), above_.end()) {}

FileTraversal::~FileTraversal() {
    for (std::size_t i = 0; i < depth_; ++i) {
        if (frames_[i]->fd >= 0) ::close(frames_[i]->fd);
    }
}

bool FileTraversal::fillStatus(int dirFd, const char* relative, Entry& entry, bool follow) {
    struct stat st;
    if (::fstatat(dirFd, relative, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        entry.info = Info::noStatus;
        entry.error = errno;
        // Counted by the caller; the detail is for debugging a count that looks wrong.
        qCDebug(logPlatform) << "no status for" << path_.c_str() << ":" << reason(entry.error).c_str();
        entry.dev = entry.ino = entry.nlink = 0;
        entry.allocated = 0;
        entry.modified = {};
        entry.mode = 0;
        return false;
    }
    entry.error = 0;
    entry.dev = static_cast<std::uint64_t>(st.st_dev);
    entry.ino = static_cast<std::uint64_t>(st.st_ino);
    entry.nlink = static_cast<std::uint64_t>(st.st_nlink);
    // st_blocks counts units of 512 bytes whatever block size the file system uses, so 8 blocks
    // are 4096 bytes.
    entry.allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
    entry.modified = st.st_mtim;
    entry.mode = st.st_mode;
    entry.owner = st.st_uid;
    entry.group = st.st_gid;
    entry.dataless = false;
    if (S_ISDIR(st.st_mode)) {
        entry.info = Info::directory;
    } else if (S_ISREG(st.st_mode)) {
        entry.info = Info::regular;
    } else if (S_ISLNK(st.st_mode)) {
        entry.info = Info::symlink;
    } else {
        entry.info = Info::other;
    }
    return true;
}

// Takes effect once: a later call, including the one read() makes, only repeats the first outcome.
bool FileTraversal::open() {
    if (phase_ != Phase::start) return error_ == 0;
    path_ = root_;
    rootEntry_.level = 0;
    if (!fillStatus(AT_FDCWD, root_.c_str(), rootEntry_, followRoot_)) {
        error_ = rootEntry_.error;
        phase_ = Phase::done;
        return false;
    }
    rootDev_ = rootEntry_.dev;
    phase_ = Phase::walking;
    entry_ = rootEntry_;
    entry_.path = path_;
    entry_.name = nameOf(path_);
    pendingDescend_ = entry_.info == Info::directory;
    pendingPathLength_ = path_.size();
    pendingNameOffset_ = path_.size() - entry_.name.size();
    depth_ = 0;
    // The root entry itself is returned by the first read().
    return true;
}

bool FileTraversal::isOpen(const Entry& folder) const {
    return open_.contains(FolderID{folder.dev, folder.ino});
}

std::vector<FileTraversal::FolderID> FileTraversal::openFolders() const {
    std::vector<FolderID> folders = above_;
    folders.reserve(above_.size() + depth_);
    for (std::size_t i = 0; i < depth_; ++i) folders.push_back({frames_[i]->self.dev, frames_[i]->self.ino});
    return folders;
}

// Changes the entry the caller already holds: its info turns to directoryPost at once, and the
// next read() returns it again. Without a pending folder nothing happens.
void FileTraversal::skip() {
    // The folder stays unread; read() reports it as directoryPost next.
    if (pendingDescend_) {
        pendingDescend_ = false;
        entry_.info = Info::directoryPost;
        skippedPost_ = true;
    }
}

// Lists the whole folder before any of its entries is reported, then makes it the deepest frame.
// On failure entry_ becomes directoryUnreadable and depth_ stays as it was, so the walk goes on
// with the parent's next name.
bool FileTraversal::descend() {
    // entry_ is the folder to read; path_ holds its path.
    int fd = -1;
    // Holds for every folder below the root: one is marked for reading only after its status was
    // read through the parent's descriptor, which is still open now.
    const bool byName = depth_ > 0 && frames_[depth_ - 1]->fd >= 0;
    if (byName) {
        fd = ::openat(frames_[depth_ - 1]->fd, path_.c_str() + pendingNameOffset_,
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | ((depth_ == 0 && followRoot_) ? 0 : O_NOFOLLOW);
        fd = ::open(path_.c_str(), flags);
        if (fd >= 0) {
            struct stat st;
            // Reached by full path: make sure it is still the folder that was listed.
            if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != entry_.dev ||
                static_cast<std::uint64_t>(st.st_ino) != entry_.ino) {
                qCDebug(logPlatform) << "folder replaced while walking, not read:" << path_.c_str();
                ::close(fd);
                fd = -1;
                // Set after close(), which may itself change errno; the branch below takes the
                // entry's error from it.
                errno = ENOENT;
            }
        }
    }
    if (fd < 0) {
        entry_.error = errno;
        entry_.info = Info::directoryUnreadable;
        qCDebug(logPlatform) << "cannot open folder" << path_.c_str() << ":" << reason(entry_.error).c_str();
        return false;
    }

    if (frames_.size() <= depth_) frames_.push_back(std::make_unique<Frame>());
    Frame& frame = *frames_[depth_];
    frame.names.clear();
    frame.offsets.clear();
    frame.next = 0;
    if (buffer_.empty()) buffer_.resize(listingBufferSize);
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer_.data(), buffer_.size());
        if (n == 0) break;
        if (n < 0) {
            entry_.error = errno;
            // Names gathered by earlier calls go unused: the frame is not yet counted in depth_,
            // and the next folder at this depth clears it.
            entry_.info = Info::directoryUnreadable;
            qCDebug(logPlatform) << "cannot list folder" << path_.c_str() << ":" << reason(entry_.error).c_str();
            ::close(fd);
            return false;
        }
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer_.data() + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const std::size_t length = std::strlen(name);
            // The length before the append is where this name begins: "a" then "bc" give offsets 0
            // and 2, with 5 bytes stored.
            frame.offsets.push_back(static_cast<std::uint32_t>(frame.names.size()));
            frame.names.insert(frame.names.end(), name, name + length + 1);
        }
    }
    // Entering with 32 frames in use closes the descriptor of frame 0, with 33 that of frame 1. It
    // may be closed already when the walk went up a little and down again.
    if (depth_ >= maxOpenFolders) {
        Frame& oldest = *frames_[depth_ - maxOpenFolders];
        if (oldest.fd >= 0) ::close(oldest.fd);
        oldest.fd = -1;
    }
    frame.fd = fd;
    frame.lost = false;
    frame.level = entry_.level;
    frame.pathLength = pendingPathLength_;
    frame.nameOffset = pendingNameOffset_;
    // path and name in this copy are views into path_, which changes as the walk goes on;
    // popFrame() sets them anew before reporting the folder.
    frame.self = entry_;
    open_.insert({entry_.dev, entry_.ino});
    ++depth_;
    return true;
}

// Leaves the deepest folder and turns entry_ into its directoryPost. The parent is reopened first
// because ".." needs this folder's descriptor, which is closed right after.
void FileTraversal::popFrame() {
    Frame& frame = *frames_[depth_ - 1];
    if (depth_ >= 2 && frames_[depth_ - 2]->fd < 0 && frame.fd >= 0) {
        // Back up to a folder whose descriptor was closed: reopen it through "..", never through
        // its path (which may be longer than PATH_MAX), and only if it is still the folder listed.
        Frame& parent = *frames_[depth_ - 2];
        const int fd = ::openat(frame.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == parent.self.dev &&
            static_cast<std::uint64_t>(st.st_ino) == parent.self.ino) {
            parent.fd = fd;
        } else {
            // Moved while we were below it: its remaining entries get no status.
            qCDebug(logPlatform) << "folder moved while walking, rest not read:"
                                 << path_.substr(0, parent.pathLength).c_str();
            if (fd >= 0) ::close(fd);
            parent.lost = true;
        }
    }
    if (frame.fd >= 0) ::close(frame.fd);
    frame.fd = -1;
    // From here on the folder no longer counts as a cycle: met again elsewhere in the tree, it is
    // read again.
    open_.erase({frame.self.dev, frame.self.ino});
    --depth_;
    path_.resize(frame.pathLength);
    entry_ = frame.self;
    entry_.info = Info::directoryPost;
    entry_.path = path_;
    entry_.name = std::string_view(path_).substr(frame.nameOffset);
    // Keep large listings from pinning memory after a huge folder.
    if (frame.names.capacity() > (1u << 20)) {
        // clear() would keep the memory; swapping with an empty vector gives it back. Name storage
        // up to 1 MiB (1 << 20 bytes) is kept for the next folder at this depth.
        std::vector<char>().swap(frame.names);
        std::vector<std::uint32_t>().swap(frame.offsets);
    }
}

// Works in a fixed order: the root, the post entry of a skipped folder, the descent put off by the
// last call, then the next name of the deepest frame. Putting off the descent is what leaves the
// caller time to call skip().
const FileTraversal::Entry* FileTraversal::read() {
    if (!rootReturned_) {
        if (!open()) return nullptr;
        rootReturned_ = true;
        if (entry_.info != Info::directory) phase_ = Phase::done;
        return &entry_;
    }
    if (phase_ == Phase::done) return nullptr;

    if (skippedPost_) {
        skippedPost_ = false;
        if (depth_ == 0) phase_ = Phase::done;
        return &entry_;
    }
    if (pendingDescend_) {
        pendingDescend_ = false;
        if (entry_.dev != rootDev_) {
            // Another device: reported, never read.
            entry_.info = Info::directoryPost;
            if (depth_ == 0) phase_ = Phase::done;
            return &entry_;
        }
        // On success control falls into the loop, so this same call returns the folder's first
        // entry, or its directoryPost when it is empty. After directoryUnreadable no directoryPost
        // follows.
        if (!descend()) {
            if (depth_ == 0) phase_ = Phase::done;
            return &entry_;
        }
    }

    while (depth_ > 0) {
        Frame& frame = *frames_[depth_ - 1];
        if (frame.next >= frame.offsets.size()) {
            popFrame();
            if (depth_ == 0) phase_ = Phase::done;
            return &entry_;
        }
        const char* name = frame.names.data() + frame.offsets[frame.next++];
        path_.resize(frame.pathLength);
        // Root "/" already ends in a slash, so "etc" becomes "/etc", not "//etc"; "/data" gets one
        // added and its names begin at offset 6.
        if (path_.empty() || path_.back() != '/') path_.push_back('/');
        const std::size_t nameOffset = path_.size();
        path_.append(name);
        entry_.level = frame.level + 1;
        if (frame.fd >= 0) {
            fillStatus(frame.fd, name, entry_, false);
        } else {
            entry_.info = Info::noStatus;
            // ESTALE when this folder itself failed the check in popFrame(); EBADF when a folder
            // below it did, which left no descriptor to reopen this one from.
            entry_.error = frame.lost ? ESTALE : EBADF;
            entry_.dev = entry_.ino = entry_.nlink = 0;
            entry_.allocated = 0;
            entry_.modified = {};
            entry_.mode = 0;
        }
        entry_.path = path_;
        entry_.name = std::string_view(path_).substr(nameOffset);
        if (entry_.info == Info::directory && isOpen(entry_)) {
            // A folder it lies in, met again through a bind mount: reading it would never end.
            qCDebug(logPlatform) << "folder closes a cycle, not read:" << path_.c_str();
            entry_.info = Info::directoryCycle;
        }
        if (entry_.info == Info::directory) {
            pendingDescend_ = true;
            pendingPathLength_ = path_.size();
            pendingNameOffset_ = nameOffset;
        }
        return &entry_;
    }
    phase_ = Phase::done;
    return nullptr;
}

}  // namespace quillmoor::platform
