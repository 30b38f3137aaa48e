// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File operations that act on an entry through an opened parent folder, never through a path the
// kernel resolves again at the moment of acting.
//
// Every parent folder is opened component by component from "/" with O_NOFOLLOW, so a folder that
// was swapped for a symbolic link after a check makes the operation fail instead of redirecting it.
// Before acting, the entry's device and inode are compared with what the caller checked.
// Deleting a folder stays on the folder's own file system: it never descends into a mount point.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

// A failed file operation: the errno value, one sentence for the user, and optionally the
// lower-level error that caused it.
struct FileError {
    int code = 0;
    std::string description;
    std::shared_ptr<const FileError> underlying;
    // For a delete that took only part of a folder: the entries other than folders that stayed
    // (sockets, pipes and device nodes not counted) and the bytes they take. What was in folders
    // that could not be read is not known and not counted.
    std::int64_t stayedFiles = 0;
    std::int64_t stayedBytes = 0;

    // "Couldn't <what> “<name>”: <strerror>." for errno `code`.
    static FileError posix(int code, std::string_view what, std::string_view path);
    // The same error wrapped as the cause of another one (`code`, `description`).
    static FileError wrapping(int code, std::string description, FileError cause);
};

// What the entry must still be when it is acted on. Absent values are not compared.
struct EntryIdentity {
    std::optional<std::uint64_t> device;
    std::optional<std::uint64_t> inode;
};

// An open file descriptor closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Opens an absolute folder path one component at a time from "/" without following any symbolic
// link (O_PATH descriptor, usable as the folder argument of *at calls). Fails with ELOOP/ENOTDIR
// when a component is a link or not a folder, EINVAL for "." or ".." components or a relative path.
Fd openFolderNoFollow(const std::string& folder, FileError* error);

// Resolves the folder with realpath first (it may be written through trusted links such as a
// linked home folder), then opens the result as openFolderNoFollow does.
Fd openResolvedFolder(const std::string& folder, FileError* error);

// Opens `folder`, which must be `root` or lie inside it, creating missing folders below `root`
// (mode 0777 less the umask) without following links below `root`. `root` itself is opened
// normally. Fails with EINVAL when `folder` is not inside `root`.
Fd openOrCreateFolderBelow(const std::string& root, const std::string& folder, FileError* error);

// Compares an entry (fstatat without following a link) with `expected`. On success `stat` (when
// given) receives its device, inode and mode; a mismatch fails with ESTALE.
struct EntryStat {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned mode = 0;
};
std::optional<FileError> statEntryAt(int folderFd, const std::string& name, const EntryIdentity& expected,
                                     EntryStat* stat, std::string_view pathForMessages);

// Folders nested deeper than this below the one acted on are not walked: a delete leaves them
// (and the folders holding them) in place and fails with a sentence that says why.
inline constexpr std::size_t maxTreeDepth = 100'000;

// True when the open folder is the root of a mount (bind mounts of the same file system included).
bool isMountRoot(int folderFd);

// The chain of folders from a base folder down to the one being walked, each opened relative to
// its parent without following a link and checked against the identity read before opening it.
// A tree of any depth is walked with a bounded number of descriptors: only the deepest few stay
// open, and going back up reopens a parent through ".." of its child and checks it is still the
// folder that was entered (ESTALE otherwise). No system call ever sees more than one name.
class FolderChain {
public:
    // `base` holds the first folder entered; it stays the caller's.
    explicit FolderChain(int base) : base_(base) {}

    // Opens `name` inside the current folder (O_RDONLY, listable); fails with errno, ESTALE when
    // the opened folder is not `device`/`inode`.
    int enter(const std::string& name, std::uint64_t device, std::uint64_t inode);
    // Back to the parent; errno on failure, after which the chain must not be used further.
    int leave();

    int current() const { return levels_.empty() ? base_ : levels_.back().fd.get(); }
    // Folders entered (0 at the base).
    std::size_t depth() const { return levels_.size(); }
    // The name of the current folder inside its parent.
    const std::string& name() const { return levels_.back().name; }

private:
    static constexpr std::size_t maxOpen = 16;
    struct Level {
        Fd fd;
        std::string name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    int base_;
    std::vector<Level> levels_;
};

// Lists the names (without "." and "..") of the open folder; errno on failure.
int listFolder(int folderFd, std::vector<std::string>& names);

// Sockets, named pipes and device nodes: a running program may be using one, so nothing here ever
// deletes or moves one.
bool isSpecialEntry(unsigned mode);
// What such an entry is, in a few words ("a socket a program may be listening on").
const char* specialEntryKind(unsigned mode);
// Why such an entry was left, in a few words: `shown` names it (relative to the item acted on),
// `inside` when it lies inside the item rather than being it, `moving` for a move to the Trash.
std::string specialEntryReason(unsigned mode, std::string_view shown, bool inside, bool moving);

// Whether the folder `name` of the open folder (status `device`/`inode`) holds a socket, named pipe
// or device node anywhere below it, staying on its own file system. Reads each folder once and
// looks at an entry's status only where the listing does not tell its type. An error that says
// how many it holds and names the first (EBUSY), or why the folder could not be looked through;
// nullopt when clear.
std::optional<FileError> findSpecialEntry(int folderFd, const std::string& name, std::uint64_t device,
                                          std::uint64_t inode, std::string_view pathForMessages);

// Deletes `name` inside the open folder: a file or link with unlinkat, a folder with everything
// inside it, staying on `device` and its own mount (a mount point below, bind mounts included,
// or a folder that is itself a mount point is left alone and makes the delete fail with EXDEV).
// Sockets, named pipes and device nodes are left in place, with the folders holding them, and make
// it fail (EBUSY). A failure names its first cause and counts what stayed (stayedFiles/Bytes); a
// folder that does not let its entries go is named as the one that can't be changed.
// The tree is walked without recursion (see FolderChain), so its depth never exhausts the stack
// or the descriptors; past maxTreeDepth it fails (E2BIG) and deletes what lies above.
// `removed`, when set, is told the allocated bytes of each entry (file, link or folder) as it is
// deleted, so a long delete can show how far it is.
using RemovedBytes = std::function<void(std::int64_t)>;
std::optional<FileError> removeTreeAt(int folderFd, const std::string& name, std::uint64_t device,
                                      std::string_view pathForMessages, const RemovedBytes& removed = {});

// Deletes the entry at the absolute `path` (folders with their contents) after checking it is
// still `expected`; the parent is opened with openResolvedFolder when `resolveParent`, else with
// openFolderNoFollow. `removed` is told the bytes deleted as they go (see removeTreeAt).
std::optional<FileError> removeItem(const std::string& path, const EntryIdentity& expected, bool resolveParent = false,
                                    const RemovedBytes& removed = {});

}  // namespace quillmoor::platform
