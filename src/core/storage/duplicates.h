// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The duplicate finder: files with identical content in the user's media folders, gathered into
// sets, with a suggested copy to keep and the bytes that moving the other copies to the Trash
// would really free (hard links and shared extents free nothing).
//
// Content is read only among files of exactly the same size, in two rounds: the first and last
// 64 KiB, then (above 128 KiB, among files whose edges matched) the whole file hashed with SHA-256
// in 1 MiB chunks. A set's id is the SHA-256 of its content. Files are opened without following
// links, without updating their access times, and only when they are still the file that was
// listed (device, inode, size, modification and change time), so a file replaced, grown, shrunk
// or rewritten between listing and hashing drops out instead of being reported as a copy. Nothing
// here writes to the file system.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/findings/finding.h"
#include "support/date.h"

namespace quillmoor {

// One copy in a set. Its path is its identity.
struct DuplicateFile {
    std::string path;              // as listed under the searched folder
    std::int64_t bytes = 0;        // the file's length (st_size)
    std::int64_t reclaimable = 0;  // bytes that moving this copy to the Trash frees
    Date modified;
    Date created;  // birth time, or the modification time where the file system keeps none
    std::uint64_t inode = 0;
    Date changed;  // status change time (st_ctim) when listed

    // Whether the copy on disk is still the file that was found: a regular file (not a link) with
    // the same inode, length and change time, and a modification time less than 1 s away. A copy
    // rewritten in place keeps its inode and may keep length and modification time; its change
    // time still moves, which is what makes a kept copy safe to rely on.
    bool isUnchanged() const;
    // The item that the move-to-Trash workflow takes: bytes are the length, never `reclaimable`.
    FindingItem pick() const;

    bool operator==(const DuplicateFile&) const = default;
};

// One set of identical files: the kept copy first, the others by path.
struct DuplicateGroup {
    std::string id;  // SHA-256 of the content, 64 lower-case hex digits
    std::vector<DuplicateFile> files;
    std::string keep;

    // The size of one copy (0 without files).
    std::int64_t bytes() const;
    // The sum of `reclaimable` over every copy but `keep`, saturating.
    std::int64_t reclaimable() const;

    bool operator==(const DuplicateGroup&) const = default;
};

namespace Duplicates {

struct Progress {
    std::int64_t files = 0;      // listed files at or above the floor (another name of a file counts again)
    std::int64_t comparing = 0;  // listed files that share their size with another
    std::int64_t compared = 0;   // how many of those are done
    bool operator==(const Progress&) const = default;
};

struct Candidate {
    std::string path;
    std::int64_t bytes = 0;
    std::uint64_t dev = 0;
    std::uint64_t inode = 0;
    Date modified;
    Date created;  // the modification time until the search reads the birth time (size-group members only)
    Date changed;
    bool operator==(const Candidate&) const = default;
};

// Where a copy lives decides which one is kept: copies in the media folders first, Downloads last.
enum class PlaceKind { media, other, downloads };
struct Place {
    std::string path;  // absolute, no trailing "/"
    PlaceKind kind = PlaceKind::other;
    bool operator==(const Place&) const = default;
};

// The searched folders in this order: Desktop, Documents, Downloads, Pictures, Movies, Music.
inline constexpr std::array<std::string_view, 6> folders{"Desktop",  "Documents", "Downloads",
                                                         "Pictures", "Movies",    "Music"};
inline constexpr std::int64_t minBytes = 1'000'000;         // decimal, not 1 MiB
inline constexpr std::int64_t edgeBytes = 65'536;           // first and last 64 KiB
inline constexpr std::int64_t wholeContentLimit = 131'072;  // up to here the edges are the whole file
inline constexpr std::int64_t chunkBytes = 1'048'576;       // full-hash read size
inline constexpr std::int64_t listingProgressEvery = 500;
inline constexpr std::string_view unreadablePrefix = "unreadable:";

// A searched folder, or a folder inside one, that could not be looked through, and why.
enum class LeftOutReason { noPermission, missing, notFolder, tooDeep, unreadable };
struct LeftOut {
    std::string path;
    LeftOutReason reason = LeftOutReason::unreadable;
    bool operator==(const LeftOut&) const = default;
};

// What a search of the user's folders gives: the sets, and the folders it could not look through.
struct Found {
    std::vector<DuplicateGroup> groups;
    std::vector<LeftOut> leftOut;
    // Not explicit: a finder that has only sets returns them as they are.
    Found(std::vector<DuplicateGroup> sets = {}, std::vector<LeftOut> notSearched = {})  // NOLINT
        : groups(std::move(sets)), leftOut(std::move(notSearched)) {}
};

using ProgressCallback = std::function<void(const Progress&)>;
using CancelCheck = std::function<bool()>;

// The user folders to search and rank, one per entry of `folders`, from the desktop's
// "user-dirs.dirs" entries (`userDirs`, keyed "DESKTOP", "DOCUMENTS", "DOWNLOAD", "PICTURES",
// "VIDEOS", "MUSIC"). An entry that is unset, equal to `home` or containing it falls back to the
// English folder inside home ("Videos", then "Movies", for Movies) when that exists, else the
// place is left out: the whole home is never a place. Reads the file system (lstat).
std::vector<Place> places(const std::string& home, const std::map<std::string, std::string>& userDirs);

struct SearchOptions {
    std::vector<std::string> roots;     // each listed in order, one file system each
    std::vector<std::string> excluded;  // absolute folder paths
    std::int64_t minBytes = Duplicates::minBytes;
    std::vector<Place> places;  // ranks the copies to keep
    int threads = 0;            // hashing threads; 0 = as `planReads` chooses (then `oneReader` is chosen too)
    bool oneReader = false;     // with `threads` set: one read at a time, files in inode order
};

// How a search reads: `threads` threads hash; with `oneReader` only one of them reads at a time and
// files are taken in inode order, so a spinning disk streams while the other threads hash.
struct ReadPlan {
    int threads = 1;
    bool oneReader = false;
    bool operator==(const ReadPlan&) const = default;
};

// The plan for `cores` usable cores (at most 8 threads). `spinning`: some files to compare lie on a
// spinning disk, and of the sampled bytes of those `cachedBytes` of `sampledBytes` are in the page
// cache. Reads from memory, a solid-state or a virtual disk run on every thread; a spinning disk
// with more than an eighth of the sample still to read from it gets one reader.
ReadPlan planReads(int cores, bool spinning, std::int64_t cachedBytes, std::int64_t sampledBytes);

// Searches the roots; the sets sorted by reclaimable bytes (largest first), ties by id.
// Blocking. `progress` and `isCancelled` are called on the calling thread only, however many
// threads hash; a cancelled search returns an empty list, never a partial one. The result does not
// depend on the number of threads or their timing. Folders that could not be looked through go to
// `leftOut` (when given), in listing order.
std::vector<DuplicateGroup> search(const SearchOptions& options, const ProgressCallback& progress,
                                   const CancelCheck& isCancelled, std::vector<LeftOut>* leftOut = nullptr);

// The search of the user's folders: the places of `home` (from its "user-dirs.dirs") are the
// roots and rank the copies.
Found find(const std::string& home, const std::vector<std::string>& excluded, std::int64_t minBytes,
           const ProgressCallback& progress, const CancelCheck& isCancelled);

// The regular files of at least `minBytes` below the roots, one per device and inode, in listing
// order; hidden items, package contents and excluded folders (a path equal to one, or below it)
// left out. File systems mounted inside a root, network and FUSE ones too, are listed like any
// folder. A root or inner folder that cannot be opened or listed is passed over and, when
// `leftOut` is given, noted there with the reason. `counted` receives the running count at every
// 500 and at the end. Empty when cancelled.
std::vector<Candidate> list(const std::vector<std::string>& roots, const std::vector<std::string>& excluded,
                            std::int64_t minBytes, const CancelCheck& isCancelled,
                            const std::function<void(std::int64_t)>& counted, std::vector<LeftOut>* leftOut = nullptr);

// SHA-256 (hex) of the first min(L, 64 KiB) and the last 64 KiB of the file (the whole file up to
// 128 KiB, no byte twice), where L is its expected length; nullopt when it cannot be opened as a
// regular file of length L or read in full.
std::optional<std::string> edgeHash(const std::string& path, std::int64_t bytes);

// One set from its content hash and members: reclaimable bytes per copy (0 with another hard link,
// else the private size, else the allocated size), the copy to keep, the copies ordered.
DuplicateGroup group(const std::string& hash, const std::vector<Candidate>& members, const std::vector<Place>& places);

// The rank of a path's place, smaller kept first: 0 in a media folder (Pictures, Documents, Music,
// Movies), 2 in Downloads, 1 elsewhere; the deepest place that contains the path decides.
int placeRank(std::string_view path, const std::vector<Place>& places);

// True when a file name without its last extension ends like a copy: " copy", " copy 2", " (1)",
// and the Linux file managers' " (copy)", " (another copy)", " (3rd copy)".
bool isCopyName(std::string_view fileName);

// The copy to keep: by place rank, then not a copy name, then earlier creation, then shorter path
// (in user-perceived characters), then path order. The first of equals wins. `files` must not be
// empty.
std::string suggestKeep(const std::vector<DuplicateFile>& files, const std::vector<Place>& places);

}  // namespace Duplicates

}  // namespace quillmoor
