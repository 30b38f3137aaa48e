// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// FileTraversal: a depth-first walk of one folder tree, the Linux stand-in for fts with
// "physical, no chdir, stay on one device" and no sorting.
//
//  - Folders are opened with openat() relative to their parent's descriptor and listed with
//    getdents64; every entry gets its status from fstatat(AT_SYMLINK_NOFOLLOW). Symbolic links
//    below the root are reported as themselves and never followed; with `followRoot` a link given
//    as the root itself is followed (a home folder that is a link to another disk).
//  - A folder on another device than the root is reported (directory, then directoryPost) but
//    never read.
//  - A folder with the device and inode of a folder above it (a bind mount of a parent) would
//    close a cycle: it is reported once, as `directoryCycle` (no directoryPost follows), and never
//    read. The folders above the root that the walk handing it off had entered count too
//    (`above`), so a walk split into parts passes over the same folders as one walk would.
//  - Entries come in the order the folders list them. A folder is reported as `directory` before
//    its contents and `directoryPost` after them; one that cannot be listed as `directory`, then
//    `directoryUnreadable`; an entry whose status cannot be read as `noStatus`.
//  - Open descriptors stay bounded and no path longer than the root's is ever given to the kernel:
//    only the deepest few folders keep their descriptors; going back up to one whose descriptor
//    was closed reopens it through ".." of its child, checked against the listed identity (a
//    folder moved meanwhile has the rest of its entries reported as `noStatus`). A tree deeper
//    than PATH_MAX allows in a path is walked whole.
//
// Entry fields (path, name) point into the traversal's own buffers and stay valid until the next
// read(). Names are exact bytes (need not be UTF-8). Not thread-safe; one traversal per thread.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillmoor::platform {

class FileTraversal {
public:
    enum class Info {
        directory,
        directoryPost,
        directoryUnreadable,
        directoryCycle,
        noStatus,
        regular,
        symlink,
        other
    };

    struct FolderID {
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
        bool operator==(const FolderID&) const = default;
    };
    struct FolderIDHash {
        std::size_t operator()(const FolderID& id) const noexcept {
            return std::hash<std::uint64_t>()(id.dev * 0x9E3779B97F4A7C15ull ^ id.ino);
        }
    };

    struct Entry {
        Info info = Info::other;
        int level = 0;          // 0 = the root, 1 = its entries, ...
        std::string_view path;  // root + "/" + ... + name
        std::string_view name;  // bytes after the last "/" of path
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
        std::uint64_t nlink = 0;
        std::int64_t allocated = 0;  // st_blocks * 512
        timespec modified{};
        mode_t mode = 0;  // type and permission bits; 0 without status
        uid_t owner = 0;
        gid_t group = 0;
        bool dataless = false;  // contents not on the disk (never on Linux)
        int error = 0;          // errno of noStatus / directoryUnreadable
    };

    // `above`: the folders the root lies in that the caller's own walk entered.
    FileTraversal(std::string root, bool followRoot, std::vector<FolderID> above = {});
    ~FileTraversal();
    FileTraversal(const FileTraversal&) = delete;
    FileTraversal& operator=(const FileTraversal&) = delete;

    // Reads the root's status; false (with errno in error()) when it has none.
    bool open();
    int error() const { return error_; }

    // The next entry, or nullptr at the end.
    const Entry* read();
    // Do not descend into the folder just returned as `directory`; it is reported once more as
    // `directoryPost`.
    void skip();
    // The folders the entry just returned lies in, outermost first: the given `above`, then the
    // root and the folders down to the entry's parent. What a walk of that entry, handed off, is
    // given as its `above`.
    std::vector<FolderID> openFolders() const;

private:
    struct Frame;
    bool fillStatus(int dirFd, const char* relative, Entry& entry, bool follow);
    bool descend();
    void popFrame();
    bool isOpen(const Entry& folder) const;

    std::string root_;
    bool followRoot_ = false;
    std::vector<FolderID> above_;
    std::unordered_set<FolderID, FolderIDHash> open_;  // above_ and the folders being listed
    int error_ = 0;
    std::uint64_t rootDev_ = 0;
    enum class Phase { start, walking, done } phase_ = Phase::start;
    Entry entry_;
    Entry rootEntry_;
    std::string path_;
    bool pendingDescend_ = false;  // the last entry was a folder to be read next
    bool skippedPost_ = false;     // the last entry was a skipped folder; report its directoryPost
    bool rootReturned_ = false;
    std::size_t pendingPathLength_ = 0;
    std::size_t pendingNameOffset_ = 0;
    std::vector<std::unique_ptr<Frame>> frames_;  // reused across depths
    std::size_t depth_ = 0;                       // frames in use
    std::vector<char> buffer_;
};

}  // namespace quillmoor::platform
