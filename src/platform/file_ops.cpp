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

#include "platform/take_rule.h"
#include "support/error_text.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Opens, creates, searches and deletes folders through file descriptors, stepping one path
// component at a time so that a rename or a symbolic link along the way doesn't lead the work to
// another folder. The openers hand back an Fd that closes itself. FolderChain keeps the
// descriptors for the two tree walks, findSpecialEntry and removeTreeAt, which run on explicit
// stacks in place of recursion; each keeps its own stack in step with the chain, so every
// successful enter needs one leave. removeItem opens the parent, checks the item's identity with
// statEntryAt and passes its device on to removeTreeAt. Failures come back as a FileError holding
// an errno code and a readable sentence, and nullopt means success.
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// An O_PATH descriptor can serve as the base of openat and fstatat but can't be read, so folders
// whose entries are listed need O_RDONLY.
constexpr int listableFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

// Names just the last component in the message; a path that has none, such as "/", is shown whole.
FileError FileError::posix(int code, std::string_view what, std::string_view path) {
    FileError e;
    e.code = code;
    const std::string name(lastComponent(path).empty() ? path : lastComponent(path));
    e.description = "Couldn't " + std::string(what) + " \u201c" + displayText(name).toStdString() +
                    "\u201d: " + errorText(code) + ".";
    return e;
}

// The cause is held by shared pointer to const, so copies of the outer error share one cause that
// nobody can change.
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
    // Without this test a move onto itself would close the descriptor and then keep its dead
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// Opens each component relative to the one before it, so a symbolic link anywhere in the path
// makes the open fail instead of being followed. The path must be absolute, and "." or ".." as a
// component is refused with EINVAL. `error` may be null; on failure the returned Fd is invalid.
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
        // The assignment closes the folder above, so a long path holds two descriptors at most.
        current = std::move(next);
    }
    return current;
}

// Follows the links first with realpath, then opens the resolved path without following any: a
// component swapped for a link between the two steps makes the open fail.
Fd openResolvedFolder(const std::string& folder, FileError* error) {
    char buffer[PATH_MAX];
    if (!::realpath(folder.c_str(), buffer)) {
        if (error) *error = FileError::posix(errno, "open the folder", folder);
        return Fd();
    }
    return openFolderNoFollow(buffer, error);
}

// Walks from `root` down to `folder`, creating what is missing. Links are followed in `root`
// itself but not below it. Folders created before a later failure are left in place.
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
            // EEXIST is accepted because another process may have made the entry since the failed
            // open; the open below then decides whether it is a real folder. The mode 0777 is
            // narrowed by the process's umask.
            if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno);
            next = Fd(::openat(current.get(), name.c_str(), folderFlags));
        }
        if (!next.valid()) return fail(errno);
        current = std::move(next);
    }
    return current;
}

// Checks that the name still stands for the entry the caller saw earlier. A device or inode left
// unset in `expected` isn't compared; with inode 42 expected and 57 found, the result is ESTALE.
// `out` may be null and is written only on success.
std::optional<FileError> statEntryAt(int folderFd, const std::string& name, const EntryIdentity& expected,
                                     EntryStat* out, std::string_view pathForMessages) {
    struct stat st {};
    // A symbolic link is judged as itself, not by its target.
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

// Compares no device numbers, so it also recognizes a bind mount of the same file system.
bool isMountRoot(int folderFd) {
    struct statx stx {};
    if (::statx(folderFd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, 0, &stx) != 0) return false;
    // The mask tells whether the attribute was reported at all. When it wasn't, or statx failed,
    // the answer is false, so false means "not known to be a mount root".
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

namespace {

// Inode numbers repeat across file systems, so the device has to match as well.
bool isFolder(const struct stat& st, std::uint64_t device, std::uint64_t inode) {
    return static_cast<std::uint64_t>(st.st_dev) == device && static_cast<std::uint64_t>(st.st_ino) == inode;
}

}  // namespace

// Returns 0 or an errno value, and on failure leaves the chain as it was. `device` and `inode`
// come from the caller's earlier stat; checking them on the opened descriptor catches a folder
// replaced in between, which gives ESTALE.
int FolderChain::enter(const std::string& name, std::uint64_t device, std::uint64_t inode) {
    Fd fd(::openat(current(), name.c_str(), listableFlags));
    if (!fd.valid()) return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (!isFolder(st, device, inode)) return ESTALE;
    levels_.push_back(Level{std::move(fd), name, device, inode});
    // Limits open descriptors to the deepest maxOpen levels. With maxOpen at 3, entering a fourth
    // level closes index 0 and a fifth closes index 1; leave() reopens them when needed.
    if (levels_.size() > maxOpen) levels_[levels_.size() - maxOpen - 1].fd = Fd();
    return 0;
}

// Goes up one level, first reopening the parent through ".." if enter() closed it. On an error the
// level is not popped, so the chain still stands in the child and the caller has to stop its walk.
int FolderChain::leave() {
    if (levels_.size() >= 2 && !levels_[levels_.size() - 2].fd.valid()) {
        Level& parent = levels_[levels_.size() - 2];
        Fd fd(::openat(levels_.back().fd.get(), "..", listableFlags));
        if (!fd.valid()) return errno;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return errno;
        // Moved elsewhere while we were below it: its ".." is another folder now.
        if (!isFolder(st, parent.device, parent.inode)) return ESTALE;
        parent.fd = std::move(fd);
    }
    levels_.pop_back();
    return 0;
}

namespace {

// Hands each entry of the open folder but "." and ".." to `take`; errno on failure.
template <typename Take>
int readFolder(int folderFd, Take&& take) {
    // Opening "." gives the listing its own descriptor and read position, so closedir can close it
    // while the caller's `folderFd` stays open.
    const int listFd = ::openat(folderFd, ".", listableFlags);
    if (listFd < 0) return errno;
    DIR* stream = ::fdopendir(listFd);
    if (!stream) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(listFd);
        return err;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be 0 before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isDotName(entry->d_name)) take(*entry);
        // `take` may have changed errno, which would make a normal end look like a read error.
        errno = 0;
    }
    const int readError = errno;
    ::closedir(stream);
    return readError;
}

}  // namespace

// Appends to `names` without clearing it; when reading fails midway, the names read so far remain.
int listFolder(int folderFd, std::vector<std::string>& names) {
    return readFolder(folderFd, [&](const dirent& entry) { names.emplace_back(entry.d_name); });
}

// Mode 0 is not special, which findSpecialEntry relies on for entries whose listed type is none of
// the special ones.
bool isSpecialEntry(unsigned mode) {
    return S_ISSOCK(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// Whatever is neither a socket nor a pipe is called a device node, so the mode should have passed
// isSpecialEntry first.
const char* specialEntryKind(unsigned mode) {
    return S_ISSOCK(mode)   ? "a socket a program may be listening on"
           : S_ISFIFO(mode) ? "a named pipe a program may be using"
                            : "a device node";
}

std::string specialEntryReason(unsigned mode, std::string_view shown, bool inside, bool moving) {
    const char* kind = specialEntryKind(mode);
    std::string text =
        "\u201c" + displayText(shown).toStdString() + "\u201d " + (inside ? "inside " : "") + "is " + kind;
    if (moving) return text + (inside ? " \u2014 nothing was moved" : " \u2014 it stays where it is");
    return text + (inside ? " \u2014 it stays, with the folders that hold it" : " \u2014 it stays");
}

namespace {

// The entries of the open folder with the type the listing gives (DT_UNKNOWN when it gives none).
int listFolderTyped(int folderFd, std::vector<std::pair<std::string, unsigned char>>& entries) {
    return readFolder(folderFd, [&](const dirent& entry) { entries.emplace_back(entry.d_name, entry.d_type); });
}

// Puts "/" only between parts: {"a", "b"} with "c" gives "a/b/c", and no names with "c" gives "c".
std::string joined(const std::vector<std::string>& names, const std::string& last = {}) {
    std::string out;
    for (const auto& piece : names) out += (out.empty() ? "" : "/") + piece;
    if (!last.empty()) out += (out.empty() ? "" : "/") + last;
    return out;
}

}  // namespace

// Looks through the whole tree before a move and changes nothing in it. The walk goes depth first,
// with `pending` holding one list of unvisited sub-folders per level. An unreadable folder or
// excessive depth ends it at once, while special files are counted to the end and refused
// together.
std::optional<FileError> findSpecialEntry(int folderFd, const std::string& name, std::uint64_t device,
                                          std::uint64_t inode, std::string_view pathForMessages) {
    const std::string path(pathForMessages);
    FolderChain chain(folderFd);
    // Per folder entered: its name and the sub-folders still to look through.
    std::vector<std::string> names;
    // `pending` has one list more than `names` has parts, because the item itself is entered but
    // not named; both must grow and shrink together with the chain.
    std::vector<std::vector<std::string>> pending;
    // "Couldn't move “<item>” to the Trash: <why>."
    const auto refuse = [&](int code, const std::string& why) {
        FileError e = FileError::posix(code, "move to the Trash", path);
        e.description = "Couldn't move \u201c" + displayText(std::string(lastComponent(path))).toStdString() +
                        "\u201d to the Trash: " + why + ".";
        return e;
    };
    const auto unreadable = [&](int code, const std::string& shown) {
        // An entry that vanished or was replaced means the tree changed during the walk, so both
        // cases are reported as ESTALE rather than as unreadable.
        if (code == ENOENT || code == ESTALE) return FileError::posix(ESTALE, "move to the Trash", path);
        return refuse(
            code, (shown.empty() ? std::string("it") : "\u201c" + displayText(shown).toStdString() + "\u201d inside") +
                      " can't be read");
    };
    // Every special file is counted; the first one met is named.
    Hold specials{HoldCause::special, {}, 0, 0};
    const auto special = [&](unsigned mode, const std::string& entry) {
        // The increment comes after the comparison, so just the first entry finds 0 and fills in
        // the name and mode.
        if (specials.specials++ == 0) {
            specials.at = joined(names, entry);
            specials.mode = mode;
        }
    };
    const auto enter = [&](const std::string& folder, std::uint64_t dev,
                           std::uint64_t ino) -> std::optional<FileError> {
        // Named only when needed: a deep tree's names are long.
        const auto shown = [&] { return pending.empty() ? std::string() : joined(names, folder); };
        // Tested before entering, so exactly maxTreeDepth levels can be open in the chain and the
        // next one is refused.
        if (chain.depth() >= maxTreeDepth) {
            return refuse(E2BIG, "its folders are nested more than " + std::to_string(maxTreeDepth) + " levels deep");
        }
        if (const int err = chain.enter(folder, dev, ino)) return unreadable(err, shown());
        if (!pending.empty()) names.push_back(folder);
        pending.emplace_back();
        // Another file system mounted here does not move with the folder; the caller refuses that.
        if (isMountRoot(chain.current())) return std::nullopt;
        // Lives only for this call, so what stays in memory per level is the list of sub-folders,
        // not every file name.
        std::vector<std::pair<std::string, unsigned char>> entries;
        if (const int err = listFolderTyped(chain.current(), entries)) return unreadable(err, joined(names));
        for (auto& [entry, type] : entries) {
            if (type == DT_DIR) {
                pending.back().push_back(std::move(entry));
                continue;
            }
            unsigned mode = 0;
            if (type == DT_SOCK) mode = S_IFSOCK;
            if (type == DT_FIFO) mode = S_IFIFO;
            if (type == DT_CHR) mode = S_IFCHR;
            if (type == DT_BLK) mode = S_IFBLK;
            // Some file systems give no type in the listing; only then is a stat per entry needed.
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(chain.current(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    // An entry deleted since the listing no longer matters.
                    if (errno == ENOENT) continue;
                    return unreadable(errno, joined(names));
                }
                if (S_ISDIR(st.st_mode)) {
                    pending.back().push_back(std::move(entry));
                    continue;
                }
                mode = st.st_mode;
            }
            if (isSpecialEntry(mode)) special(mode, entry);
        }
        return std::nullopt;
    };
    if (auto e = enter(name, device, inode)) return e;
    while (!pending.empty()) {
        if (pending.back().empty()) {
            pending.pop_back();
            if (!pending.empty()) names.pop_back();
            // The empty name makes the message speak of the item as a whole, since its inner path
            // has already been shortened.
            if (const int err = chain.leave()) return unreadable(err, {});
            continue;
        }
        const std::string entry = std::move(pending.back().back());
        pending.back().pop_back();
        struct stat st {};
        // Time has passed since the listing, so the entry is looked at again; it may be gone or no
        // longer be a folder. The device and inode read here are what chain.enter() checks
        // against.
        if (::fstatat(chain.current(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return unreadable(errno, joined(names, entry));
        }
        if (isSpecialEntry(st.st_mode)) {
            special(st.st_mode, entry);
            continue;
        }
        // Folders on another device are passed over, as are entries that have turned into files or
        // links.
        if (!S_ISDIR(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != device) continue;
        if (auto e = enter(entry, st.st_dev, st.st_ino)) return e;
    }
    if (specials.specials > 0) return refuse(EBUSY, holdReason(specials) + " \u2014 nothing was moved");
    return std::nullopt;
}

// Deletes the item and goes on past failures, so as much as possible is removed; the first error
// is returned with the totals of what stayed. Each folder's files go when it is entered, its
// sub-folders follow one by one, and the folder itself goes last, after stepping back to its
// parent. `removed` may be empty, and otherwise is called after each deletion.
std::optional<FileError> removeTreeAt(int folderFd, const std::string& name, std::uint64_t device,
                                      std::string_view pathForMessages, const RemovedBytes& removed) {
    const std::string path(pathForMessages);
    const std::string itemName(lastComponent(path).empty() ? path : std::string(lastComponent(path)));
    // One level per folder entered: its name, its own status, the sub-folders still to delete, and
    // whether anything inside failed (then the folder stays, and so does every folder above it).
    struct Level {
        std::string name;
        struct stat self {};
        std::vector<std::string> folders;
        bool failed = false;
    };
    std::vector<Level> levels;
    std::optional<FileError> firstError;
    std::int64_t stayedFiles = 0;
    std::int64_t stayedBytes = 0;
    // The current folder (or `entry` inside it) as the item's own path below itself: "" for the item.
    const auto inside = [&](const std::string& entry = {}) {
        std::string out;
        // Starts at 1 because level 0 is the item: with levels item, a, b the result is "a/b".
        for (std::size_t i = 1; i < levels.size(); ++i) out += (out.empty() ? "" : "/") + levels[i].name;
        if (!entry.empty()) out += (out.empty() ? "" : "/") + entry;
        return out;
    };
    // Marks the innermost level on the stack, so it matters whether a failure is noted before or
    // after a folder's level is pushed.
    const auto noteFailed = [&] {
        if (!levels.empty()) levels.back().failed = true;
    };
    const auto cause = [&](int code, std::string description) {
        if (!firstError) {
            firstError = FileError::posix(code, "delete", path);
            firstError->description = std::move(description);
        }
        noteFailed();
    };
    // Messages name the entry alone: a full path is never built below the top.
    const auto fail = [&](int code, const std::string& entry) {
        // Later errors don't replace the first one, but they still mark their folder as one that
        // must stay.
        if (!firstError) firstError = FileError::posix(code, "delete", entry);
        noteFailed();
    };
    // Deletes the entry `entry` (status `entrySt`) of the open folder `at` and tells its blocks:
    // a folder's own blocks count as much as a file's, so a tree of many folders is seen to go.
    const auto unlinkCounted = [&](int at, const std::string& entry, const struct stat& entrySt) {
        if (::unlinkat(at, entry.c_str(), S_ISDIR(entrySt.st_mode) ? AT_REMOVEDIR : 0) != 0) return errno;
        // st_blocks counts units of 512 bytes, so 8 blocks are told as 4096 bytes, whatever the
        // file's length.
        if (removed) removed(static_cast<std::int64_t>(entrySt.st_blocks) * 512);
        return 0;
    };
    const auto removeEntry = [&](int at, const std::string& entry, const struct stat& entrySt,
                                 const std::string& shown) {
        if (isSpecialEntry(entrySt.st_mode)) {
            cause(EBUSY, specialEntryReason(entrySt.st_mode, levels.empty() ? itemName : inside(entry), !levels.empty(),
                                            false));
            return;
        }
        const int err = unlinkCounted(at, entry, entrySt);
        // An entry that is already gone counts as success, though its bytes aren't told to
        // `removed`.
        if (err == 0 || err == ENOENT) return;
        if (!S_ISDIR(entrySt.st_mode)) {
            // Folders that stay aren't counted, only the other entries whose deletion failed.
            ++stayedFiles;
            stayedBytes += static_cast<std::int64_t>(entrySt.st_blocks) * 512;
        }
        // Inside the item, a folder that refuses to let an entry go is what keeps it.
        if (!levels.empty() && (err == EACCES || err == EPERM || err == EROFS)) {
            const std::string folder = inside();
            cause(err, "\u201c" + displayText(folder.empty() ? itemName : folder).toStdString() + "\u201d " +
                           (folder.empty() ? "" : "inside ") + "can't be changed");
            return;
        }
        fail(err, shown);
    };
    const auto finish = [&]() -> std::optional<FileError> {
        // The totals are added at the end because they may keep growing after the first error was
        // recorded.
        if (firstError) {
            firstError->stayedFiles = stayedFiles;
            firstError->stayedBytes = stayedBytes;
        }
        return firstError;
    };

    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::nullopt : std::optional(FileError::posix(errno, "delete", path));
    }
    // A file or a symbolic link is deleted directly; a link's target is not touched.
    if (!S_ISDIR(st.st_mode)) {
        removeEntry(folderFd, name, st, path);
        return finish();
    }
    if (static_cast<std::uint64_t>(st.st_dev) != device) return FileError::posix(EXDEV, "delete", path);

    FolderChain chain(folderFd);
    // Another file system mounted at the item or inside it stays, and says so.
    const auto mounted = [&](const std::string& at) {
        std::string why = holdReason({HoldCause::mount, at, 0, 0});
        why.front() = 'A';
        cause(EXDEV, std::move(why));
    };
    // Enters the folder `entry` (status `entrySt`) of the current one and deletes its files; false
    // when it was not entered (already gone, or failed and noted).
    const auto enter = [&](const std::string& entry, const struct stat& entrySt) {
        const std::string& shown = levels.empty() ? path : entry;
        if (static_cast<std::uint64_t>(entrySt.st_dev) != device) {
            mounted(levels.empty() ? std::string() : inside(entry));
            return false;
        }
        if (chain.depth() >= maxTreeDepth) {
            FileError deep = FileError::posix(E2BIG, "delete", path);
            deep.description = "Couldn't delete \u201c" + displayText(std::string(lastComponent(path))).toStdString() +
                               "\u201d: its folders are nested more than " + std::to_string(maxTreeDepth) +
                               " levels deep.";
            if (!firstError) firstError = std::move(deep);
            levels.back().failed = true;
            return false;
        }
        const int parent = chain.current();
        if (const int err = chain.enter(entry, entrySt.st_dev, entrySt.st_ino)) {
            // The folder vanished on its own, which is the result wanted, so nothing is noted.
            if (err == ENOENT) return false;
            // A folder we may not list may still be empty: try removing it before giving up.
            if (err != ESTALE && unlinkCounted(parent, entry, entrySt) == 0) return false;
            fail(err, shown);
            return false;
        }
        // Pushed before the checks below, so that a failure there marks this folder itself and
        // keeps it from being removed.
        levels.push_back(Level{entry, entrySt, {}, false});
        // The device comparison misses a bind mount of the same file system, and an item that is
        // itself a mount point, since `device` was then read from the mounted side. Returning
        // without listing leaves the mounted contents alone.
        if (isMountRoot(chain.current())) {
            mounted(inside());
            return true;
        }
        std::vector<std::string> names;
        if (const int err = listFolder(chain.current(), names)) {
            fail(err, shown);
            return true;
        }
        for (auto& child : names) {
            struct stat childSt {};
            if (::fstatat(chain.current(), child.c_str(), &childSt, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) fail(errno, child);
            } else if (S_ISDIR(childSt.st_mode)) {
                // Sub-folders wait until this listing is done; everything else is deleted right
                // here.
                levels.back().folders.push_back(std::move(child));
            } else {
                removeEntry(chain.current(), child, childSt, child);
            }
        }
        return true;
    };

    if (!enter(name, st)) return finish();
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.folders.empty()) {
            const std::string child = std::move(level.folders.back());
            level.folders.pop_back();
            struct stat childSt {};
            if (::fstatat(chain.current(), child.c_str(), &childSt, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) fail(errno, child);
            } else if (!S_ISDIR(childSt.st_mode)) {
                removeEntry(chain.current(), child, childSt, child);
            } else {
                // May push onto `levels` and move its storage, so `level` must not be used after
                // this call.
                enter(child, childSt);
            }
            continue;
        }
        // Copied out now, because popping the level below ends the life of what `level` refers to.
        const bool failed = level.failed;
        const struct stat self = level.self;
        const std::string done = chain.name();
        levels.pop_back();
        // Comes before the removal because a folder is deleted by name from its parent, which must
        // be the current folder again.
        if (const int err = chain.leave()) {
            // The way back up is gone (a parent moved while we were below it): stop here.
            if (!firstError) firstError = FileError::posix(err, "delete", path);
            return finish();
        }
        if (failed) {
            // Hands the failure up one level at a time: if a file in item/a/b stays, then b, a and
            // the item stay too, without a pointless rmdir on each.
            if (!levels.empty()) levels.back().failed = true;
        } else {
            removeEntry(chain.current(), done, self, levels.empty() ? path : done);
        }
    }
    return finish();
}

// Needs an absolute path whose last part is neither "." nor "..". With `resolveParent` links in
// the parent path are followed; without it any such link is an error. The item itself is never
// followed.
std::optional<FileError> removeItem(const std::string& path, const EntryIdentity& expected, bool resolveParent,
                                    const RemovedBytes& removed) {
    const std::string name(lastComponent(path));
    if (isDotName(name) || !path.starts_with('/')) return FileError::posix(EINVAL, "delete", path);
    FileError error;
    const std::string parent(parentPath(path));
    const Fd folder = resolveParent ? openResolvedFolder(parent, &error) : openFolderNoFollow(parent, &error);
    if (!folder.valid()) return error;
    EntryStat st;
    if (auto mismatch = statEntryAt(folder.get(), name, expected, &st, path)) return mismatch;
    // The device just read confines the deletion to the item's own file system.
    return removeTreeAt(folder.get(), name, st.device, path, removed);
}

}  // namespace quillmoor::platform
