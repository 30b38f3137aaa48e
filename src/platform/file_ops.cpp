// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "support/error_text.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// True when the open folder is the root of a mount. A bind mount of the same file system keeps
// the device number, so comparing devices alone would walk into it.
bool isMountRoot(int dir) {
    struct statx stx {};
    if (::statx(dir, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, 0, &stx) != 0) return false;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

}  // namespace

FileError FileError::posix(int code, std::string_view what, std::string_view path) {
    FileError e;
    e.code = code;
    const std::string name(lastComponent(path).empty() ? path : lastComponent(path));
    e.description = "Couldn't " + std::string(what) + " \u201c" + displayText(name).toStdString() +
                    "\u201d: " + errorText(code) + ".";
    return e;
}

FileError FileError::wrapping(int code, std::string description, FileError cause) {
    FileError e;
    e.code = code;
    e.description = std::move(description);
    e.underlying = std::make_shared<const FileError>(std::move(cause));
    return e;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd openFolderNoFollow(const std::string& folder, FileError* error) {
    const auto fail = [&](int code) {
        if (error) *error = FileError::posix(code, "open the folder", folder);
        return Fd();
    };
    if (!folder.starts_with('/')) return fail(EINVAL);
    Fd current(::open("/", folderFlags & ~O_NOFOLLOW));
    if (!current.valid()) return fail(errno);
    for (const auto piece : pathComponents(folder)) {
        if (isDotName(piece)) return fail(EINVAL);
        const std::string name(piece);
        Fd next(::openat(current.get(), name.c_str(), folderFlags));
        if (!next.valid()) return fail(errno);
        current = std::move(next);
    }
    return current;
}

Fd openResolvedFolder(const std::string& folder, FileError* error) {
    char buffer[PATH_MAX];
    if (!::realpath(folder.c_str(), buffer)) {
        if (error) *error = FileError::posix(errno, "open the folder", folder);
        return Fd();
    }
    return openFolderNoFollow(buffer, error);
}

Fd openOrCreateFolderBelow(const std::string& root, const std::string& folder, FileError* error) {
    const auto fail = [&](int code) {
        if (error) *error = FileError::posix(code, "create the folder", folder);
        return Fd();
    };
    const auto rel = relativePath(folder, root);
    if (!rel || !root.starts_with('/')) return fail(EINVAL);
    Fd current(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) return fail(errno);
    for (const auto piece : pathComponents(*rel)) {
        if (isDotName(piece)) return fail(EINVAL);
        const std::string name(piece);
        Fd next(::openat(current.get(), name.c_str(), folderFlags));
        if (!next.valid() && errno == ENOENT) {
            if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno);
            next = Fd(::openat(current.get(), name.c_str(), folderFlags));
        }
        if (!next.valid()) return fail(errno);
        current = std::move(next);
    }
    return current;
}

std::optional<FileError> statEntryAt(int folderFd, const std::string& name, const EntryIdentity& expected,
                                     EntryStat* out, std::string_view pathForMessages) {
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return FileError::posix(errno, "find", pathForMessages);
    }
    if ((expected.device && *expected.device != static_cast<std::uint64_t>(st.st_dev)) ||
        (expected.inode && *expected.inode != static_cast<std::uint64_t>(st.st_ino))) {
        return FileError::posix(ESTALE, "act on", pathForMessages);
    }
    if (out) *out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_mode};
    return std::nullopt;
}

namespace {

// Empties the open folder `dir` (an O_RDONLY descriptor) and everything below it on `device`.
std::optional<FileError> emptyFolder(int dir, std::uint64_t device, const std::string& path) {
    const int listFd = ::dup(dir);
    if (listFd < 0) return FileError::posix(errno, "delete", path);
    DIR* stream = ::fdopendir(listFd);
    if (!stream) {
        const int err = errno;
        ::close(listFd);
        return FileError::posix(err, "delete", path);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isDotName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    const int readError = errno;
    ::closedir(stream);
    if (readError != 0) return FileError::posix(readError, "delete", path);

    std::optional<FileError> firstError;
    for (const auto& name : names) {
        if (auto error = removeTreeAt(dir, name, device, joinPath(path, name)); error && !firstError) {
            firstError = std::move(error);
        }
    }
    return firstError;
}

}  // namespace

std::optional<FileError> removeTreeAt(int folderFd, const std::string& name, std::uint64_t device,
                                      std::string_view pathForMessages) {
    const std::string path(pathForMessages);
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::nullopt : std::optional(FileError::posix(errno, "delete", path));
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            return FileError::posix(errno, "delete", path);
        }
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_dev) != device) return FileError::posix(EXDEV, "delete", path);
    Fd dir(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) {
        // A folder we may not list may still be empty: try removing it before giving up.
        const int err = errno;
        if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0) return std::nullopt;
        return FileError::posix(err, "delete", path);
    }
    struct stat opened {};
    if (::fstat(dir.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        return FileError::posix(ESTALE, "delete", path);
    }
    if (isMountRoot(dir.get())) return FileError::posix(EXDEV, "delete", path);
    if (auto error = emptyFolder(dir.get(), device, path)) return error;
    if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return FileError::posix(errno, "delete", path);
    }
    return std::nullopt;
}

std::optional<FileError> removeItem(const std::string& path, const EntryIdentity& expected, bool resolveParent) {
    const std::string name(lastComponent(path));
    if (isDotName(name) || !path.starts_with('/')) return FileError::posix(EINVAL, "delete", path);
    FileError error;
    const std::string parent(parentPath(path));
    const Fd folder = resolveParent ? openResolvedFolder(parent, &error) : openFolderNoFollow(parent, &error);
    if (!folder.valid()) return error;
    EntryStat st;
    if (auto mismatch = statEntryAt(folder.get(), name, expected, &st, path)) return mismatch;
    return removeTreeAt(folder.get(), name, st.device, path);
}

}  // namespace quillmoor::platform
