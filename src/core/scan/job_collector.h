// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// JobCollector: what one walk job gathers for the scan extras while it walks: folder sizes for
// the size tree, code projects, installer apps, top files and kind totals of the user's files.
// The walk calls enter()/leave() for every folder it walks, noteProjectMarker() for every entry
// name and noteFile() for every regular file; the walker then merges the collector into the
// scan's ExtrasBuilder (extras_builder.h).
//
// A value owned by one job's walk; not thread-safe. Paths and names are exact bytes; strings are
// only made for what is recorded.

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/scan_extras.h"
#include "core/scan/scan_types.h"

namespace quillmoor {

// Kind totals indexed by FileKind; a kind is present when it counted at least one file.
struct KindTotals {
    std::array<KindTotal, allFileKinds.size()> byKind;

    bool empty() const;
    void addFile(FileKind kind, std::int64_t bytes, const BigFile* file, std::string_view path, Date modified);
    void add(const KindTotals& other);  // files and bytes summed; largest kept unless strictly smaller
    std::map<FileKind, KindTotal> toMap() const;
};

// Folders below the scan root that other storage categories count (caches, app data, developer
// folders, ...): each one's total is recorded whatever its size, and nothing inside it is the
// user's own files (no kinds, code projects or counted installers).
struct ClaimedFolders {
    std::vector<std::string> paths;  // relative to the root, without leading or trailing "/"
    std::size_t prefixLength = 0;    // of the root path with its "/": cut from a full path
    int deepest = 0;                 // components of the longest path

    ClaimedFolders() = default;
    ClaimedFolders(std::vector<std::string> relative, std::size_t rootPrefixLength);
    // `relative` has `components` components.
    bool containsRelative(std::string_view relative, int components) const;
};

class JobCollector {
public:
    struct Frame {
        int level = 0;
        std::int64_t bytes = 0;
        std::size_t projectMark = 0;
        bool isProject = false;
        bool inProject = false;
        bool excluded = false;
        bool inInstaller = false;
        bool split = false;             // part of its subtree is walked by another job
        bool claimed = false;           // a claimed folder: recorded whatever its size
        std::optional<Date> installer;  // the installer app's own folder: its modification date
        KindTotals kinds;
    };
    struct Recorded {
        std::string path;
        std::int64_t bytes = 0;
        bool operator==(const Recorded&) const = default;
    };
    struct Installer {
        BigFile file;
        bool counted = false;  // false for one in a hidden or system location
        bool operator==(const Installer&) const = default;
    };

    // `relativePath`: the job folder's path below the scan root without a leading "/" ("" for the root job).
    // `claimed` (may be null) must outlive the collector.
    JobCollector(int depth, std::string_view relativePath, int maxDepth, const ClaimedFolders* claimed = nullptr);

    // A folder at `level` of the job is entered with its own allocated size and modification time.
    void enter(int level, std::string_view path, std::int64_t bytes, timespec modified);
    // The name of an entry at `level` is seen (".git" or "package.json" mark the folder above).
    void noteProjectMarker(int level, std::string_view name);
    // Adds a counted non-folder's bytes to the innermost open folder.
    void addBytes(std::int64_t bytes);
    // The file rule: a regular file (its bytes already added) seen in the innermost open folder;
    // a version pin file, and the folder of an AppImage, are also recorded.
    void noteFile(std::string_view name, std::string_view path, std::int64_t bytes, timespec modified);
    // A sub-folder of the innermost open folder is handed to another job: that folder and every
    // one above it are recorded whatever their size, so that the jobs' parts add up in the builder.
    void handedOff();
    // The folder at `level` is left; a folder that was never entered leaves no trace.
    void leave(int level, std::string_view path);

    bool hasOpenFrame() const { return !stack.empty(); }

    int depth = 0;
    int maxDepth = SizeNode::maxDepth;
    std::vector<Frame> stack;
    Frame above;
    std::vector<Recorded> tree;
    // Folders deeper than the tree whose subtree other jobs share: their part here, so that a code
    // project or installer app among them still gets its whole size.
    std::vector<Recorded> deepShared;
    std::vector<Recorded> projects;
    std::vector<Installer> installers;
    std::vector<BigFile> topFiles;
    std::vector<std::string> toolchainPins;    // wherever they lie, up to maxToolchainPins
    std::vector<std::string> appImageFolders;  // folders holding "*.AppImage" files, wherever they lie
    KindTotals kinds;                          // set when the job's own folder is left
    std::int64_t total = 0;

private:
    const ClaimedFolders* claimed_ = nullptr;
    Frame makeFrame(const Frame& parent, std::string_view name, int absoluteDepth, int level, std::int64_t bytes) const;
};

Date dateFromTimespec(timespec t);

}  // namespace quillmoor
