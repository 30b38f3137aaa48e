// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The result of the last scan kept on disk ("scan-cache.json" in the support folder), so that the
// next start shows findings, disk figures, storage analysis and the apps at once.
//
// One JSON object: "version" (3 when written; 1 and 3 are read, a missing one counts as 1),
// "findings", "summary", "disk", "extras" (when present), "storage" (when present), "apps",
// "growth" (when present, {"total", "top"}), "appInventory" (when present), "scanned" (when present,
// seconds since 2001). Unknown keys are ignored and null counts as absent on reading.
//
// ScanCache keeps nothing in memory. load() and save() block while they read or write, so callers
// run them off the GUI thread; any thread may call them at once: each save replaces the file whole
// (temporary file, fsync, rename) and the last rename wins, so a load never sees half a file.

#include <optional>
#include <string>
#include <vector>

#include "core/apps/app_info.h"
#include "core/findings/finding.h"
#include "core/scan/scan_extras.h"
#include "core/scan/scan_types.h"
#include "core/storage/app_bundle.h"
#include "core/storage/history_entry.h"
#include "core/storage/storage_snapshot.h"
#include "support/date.h"

namespace quillmoor {

struct ScanCacheContents {
    std::vector<Finding> findings;
    ScanSummary summary;
    DiskInfo disk;
    std::optional<ScanExtras> extras;
    std::optional<StorageSnapshot> storage;
    std::vector<AppBundle> apps;
    std::optional<Growth> growth;
    std::optional<std::vector<AppInfo>> appInventory;
    std::optional<Date> scanned;

    bool operator==(const ScanCacheContents&) const = default;
};

class ScanCache {
public:
    static constexpr std::int64_t writtenVersion = 3;

    explicit ScanCache(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }

    // The stored contents, or nullopt when the file is missing, unreadable, not JSON, of another
    // version, or any value inside it is missing or of the wrong type. Never throws; never changes
    // or removes the file.
    std::optional<ScanCacheContents> load() const;

    // Writes the contents atomically. Failures (a value that cannot be encoded, a missing folder, a
    // full disk) are ignored and leave the previous file whole. Never throws; creates no folder.
    void save(const ScanCacheContents& contents) const;

    // The JSON text save() writes and the decoding load() does, for callers that hold the bytes.
    static std::string encode(const ScanCacheContents& contents);  // throws on a value JSON cannot hold
    static std::optional<ScanCacheContents> decode(std::string_view text);

private:
    std::string file_;
};

}  // namespace quillmoor
