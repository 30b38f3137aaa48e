// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Walker: measures one folder tree in parallel and streams rule hits with running counts.
//
// scan() returns at once with an AsyncStream of ScanEvent: zero or more batches (one per batch
// interval, only when something changed), then one final batch and one `finished` event carrying
// the summary and the scan extras; then the stream ends. Nothing is ever reported as an error:
// unreadable folders, entries without status, stalled jobs and dropped jobs count as
// `inaccessible`.
//
// The tree is divided into jobs (one folder each): the root's sub-folders and theirs (and those of
// a few known cache folders) are handed off as jobs of their own; and while fewer jobs wait than
// may run at once, a job also hands off the sub-folders it meets at any depth on the root's
// device, so that a large deep folder keeps every core busy. Inside a matched folder those jobs
// walk parts of one hit, delivered with the whole size once every part has ended. What a scan
// delivers does not depend on how the tree was split. At most `jobLimit` jobs (default: the
// active processor cores) run at once on the walker's job queue; a job that shows no sign of life
// for longer than `stallLimit` is given up (parked) and another job takes its slot. The job queues
// start extra threads rather than wait, so parked jobs never hold up new ones.
//
// Dropping the stream (or cancel() on it) cancels the scan: no further job starts and running
// jobs stop at their next check; ScanQueues::cancelAll() does that for every scan at quit. The
// jobs run on the queues the walker is given, and every scan holds them, so exiting never waits
// for a job parked in the kernel (a hung network folder). A Walker is a plain value; every scan()
// is independent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/rules/rule_matcher.h"
#include "core/scan/scan_queues.h"
#include "core/scan/scan_types.h"
#include "support/async_stream.h"

namespace quillmoor {

class Walker {
public:
    struct FileKey {
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
        bool operator==(const FileKey&) const = default;
    };
    struct FileKeyHash {
        std::size_t operator()(const FileKey& k) const noexcept {
            return std::hash<std::uint64_t>()(k.dev * 0x9E3779B97F4A7C15ull ^ k.ino);
        }
    };
    using FileKeySet = std::unordered_set<FileKey, FileKeyHash>;

    // `protectedHome`: the user's home folder, read once at start-up by the caller (the environment
    // and the user database are not safe to read from worker threads).
    Walker(std::shared_ptr<ScanQueues> queues, std::string root, RuleMatcher matcher,
           std::chrono::nanoseconds batchInterval, std::string protectedHome);

    std::shared_ptr<ScanQueues> queues;  // where the jobs run and the scan is tracked; never null

    std::string root;  // folder to scan; a symbolic link here is followed (only here)
    RuleMatcher matcher;
    std::chrono::nanoseconds batchInterval;
    std::function<void(int depth)> onJobStart;  // called on a job thread as each job starts
    std::string protectedHome;                  // home whose privacy-protected folders are skipped
    std::chrono::nanoseconds stallLimit = std::chrono::seconds(10);
    int treeDepth = SizeNode::maxDepth;
    std::vector<std::string> excluded;  // folders never entered
    // Root-relative folders that other storage categories count: the extras report each one's
    // total whatever its size (`ScanExtras::claimed`), and its files count as no kind.
    std::vector<std::string> claimed;
    QualityOfService priority = QualityOfService::userInitiated;
    int jobLimit = 0;  // jobs running at once; 0: the active processor cores, read at every start

    AsyncStream<ScanEvent> scan() const;

    // Folders (below the root, relative) whose sub-folders are handed off although they lie deeper.
    static const std::vector<std::string_view>& splitDeeper();

    // Folders of `home` a walk must not enter because reading them would raise a privacy prompt;
    // empty when the application holds Full Disk Access (always, on Linux).
    static FileKeySet promptGated(const std::string& home);
    // The same with the access answer given.
    static FileKeySet promptGated(const std::string& home, bool fullDiskAccess);
};

}  // namespace quillmoor
