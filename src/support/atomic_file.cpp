// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/error_text.h"
#include "support/huge_pages.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// The folder of a file being replaced, held under an exclusive advisory lock while the temporary
// file is written and renamed: two processes saving the same file take turns. Without a readable
// folder the write goes ahead unlocked, as it always could.
class FolderLock {
public:
    // An empty folder, as for a bare file name, is opened as "." because open() fails on an empty
    // path.
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        // A signal can interrupt the wait for another holder, so EINTR tries again; any other
        // error ends the loop without the lock.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    // A copy would close the same descriptor a second time.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Makes the rename itself last through a crash: fsync of the file covers its content, not its
    // entry in the folder.
    void syncFolder() const {
        if (fd_ >= 0) ::fsync(fd_);
    }

private:
    int fd_;
};

}  // namespace

// If write() takes 4 of 10 bytes, the next round starts at byte 4 with 6 left. An empty view
// succeeds without a call.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    const auto fail = [&](const char* what, int err, const std::string& temp) {
        if (!temp.empty()) ::unlink(temp.c_str());
        if (error) *error = std::string("Couldn't ") + what + " \"" + path + "\": " + errorText(err) + ".";
        return false;
    };
    // Taken before the temporary file exists and released on return, so the lock spans the write,
    // the rename and the folder sync.
    const FolderLock folder{std::string(parentPath(path))};
    std::string temp = path + ".tmp-XXXXXX";
    // mkstemp() fills in the six X in place, so `temp` then holds the real name for unlink() and
    // rename().
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail("create a temporary file for", errno, {});
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    if (!writeAll(fd, bytes)) {
        // Saved first, since close() may change errno.
        const int err = errno;
        ::close(fd);
        return fail("write", err, temp);
    }
    // Must come before the rename, or a crash could leave `path` naming a file whose bytes never
    // reached the disk.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("flush", err, temp);
    }
    // close() can still report a delayed write error, so the old file is not replaced until it
    // succeeds.
    if (::close(fd) != 0) return fail("close", errno, temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("replace", errno, temp);
    folder.syncFolder();
    return true;
}

// Works from the deepest existing folder down: for /a/b/c with only /a present, the recursion
// makes /a/b before this call makes c. An existing path that is not a folder gives false.
bool ensureFolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (path.empty() || path == "/") return false;
    const std::string parent(parentPath(path));
    if (!parent.empty() && parent != path && !ensureFolder(parent)) return false;
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    // Another process may have made the folder since the first stat(), which counts as success if
    // it is a folder.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readSmallFile(const std::string& path, std::int64_t maxBytes, FollowLinks follow,
                                         int* error) {
    return readSmallFileAt(AT_FDCWD, path, maxBytes, follow, error);
}

std::optional<std::string> readSmallFileAt(int folderFd, const std::string& name, std::int64_t maxBytes,
                                           FollowLinks follow, int* error) {
    const auto fail = [&](int code) -> std::optional<std::string> {
        if (error) *error = code;
        return std::nullopt;
    };
    const int fd = ::openat(folderFd, name.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow == FollowLinks::yes ? 0 : O_NOFOLLOW));
    if (fd < 0) return fail(errno);
    struct stat st {};
    // The size is checked before any memory is reserved for it; a file of exactly `maxBytes`
    // passes.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        const int code = !S_ISREG(st.st_mode) ? EINVAL : EFBIG;
        ::close(fd);
        return fail(code);
    }
    // Read straight into the result, with room behind it for a parser that reads past the end.
    const auto expected = static_cast<std::size_t>(st.st_size);
    std::string out;
    // Reserving first keeps the resize below in the same buffer, so the address passed on stays
    // that of the content.
    out.reserve(expected + readSpareBytes);
    preferHugePages(out.data(), out.capacity());
    out.resize(expected);
    std::size_t got = 0;
    char beyond[65536];  // what a file that grew since fstat holds past its size then
    for (;;) {
        // Once `out` is full, reads go to `beyond`, because a read of zero bytes would look like
        // the end of the file. With 100 bytes at fstat and 130 now, 100 land in place and 30 are
        // appended. Files that report size 0, as many in /proc do, arrive wholly this way.
        const bool inPlace = got < out.size();
        const ssize_t n = inPlace ? ::read(fd, out.data() + got, out.size() - got) : ::read(fd, beyond, sizeof beyond);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return fail(code);
        }
        if (n == 0) break;
        if (!inPlace) out.append(beyond, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
        if (static_cast<std::int64_t>(got) > maxBytes) {
            ::close(fd);
            return fail(EFBIG);
        }
    }
    ::close(fd);
    // A file that shrank leaves `got` below the expected size; this cuts off the zero-filled tail.
    out.resize(got);
    if (error) *error = 0;
    return out;
}

namespace {

// The n-th name tried for a file set aside: "<path>.corrupt-<seconds>", then "-2", "-3", ...
std::string asideName(const std::string& path, std::int64_t unixSeconds, int attempt) {
    const std::string base = path + ".corrupt-" + std::to_string(unixSeconds);
    return attempt == 1 ? base : base + "-" + std::to_string(attempt);
}

}  // namespace

std::optional<std::string> copyAside(const std::string& path, std::string_view bytes, std::int64_t unixSeconds) {
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target = asideName(path, unixSeconds, attempt);
        // O_EXCL checks and claims the name in one step, so two processes cannot both take it.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        const bool written = writeAll(fd, bytes);
        // close() stands first so that it also runs after a failed write.
        if (::close(fd) != 0 || !written) {
            ::unlink(target.c_str());
            return std::nullopt;
        }
        return target;
    }
    return std::nullopt;
}

std::optional<std::string> moveAside(const std::string& path, std::int64_t unixSeconds) {
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target = asideName(path, unixSeconds, attempt);
        // link() never replaces an existing name, which rename() would.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno != EEXIST) {
            // File systems without hard links: fall back to a checked rename.
            struct stat st {};
            // lstat() also sees a dangling link as a taken name, and the next number is tried.
            if (::lstat(target.c_str(), &st) == 0) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace quillmoor
