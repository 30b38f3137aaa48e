// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session's value types: its phase, the last batches Undo can put back, the last scan made
// ready to show, and what its post-scan work is handed and gives back. QuillmoorSession names each
// as its own (`QuillmoorSession::Phase`, `::PickBatch`, ...).
//
// Thread: values; any thread.

#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/apps/app_info.h"
#include "core/clean/clean_report.h"
#include "core/findings/finding.h"
#include "core/findings/selection.h"
#include "core/scan/scan_queues.h"
#include "core/scan/scan_types.h"
#include "core/storage/app_bundle.h"
#include "core/storage/history_entry.h"
#include "core/storage/storage_snapshot.h"
#include "core/store/scan_cache.h"
#include "support/date.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

struct SessionPhase {
    enum class Kind { done, scanning, ready, confirming, cleaning };
    Kind kind = Kind::scanning;
    CleanReport report;  // the clean's report in `done`; empty otherwise

    static SessionPhase done(CleanReport report) { return SessionPhase{Kind::done, std::move(report)}; }
    static SessionPhase scanning() { return SessionPhase{Kind::scanning, {}}; }
    static SessionPhase ready() { return SessionPhase{Kind::ready, {}}; }
    static SessionPhase confirming() { return SessionPhase{Kind::confirming, {}}; }
    static SessionPhase cleaning() { return SessionPhase{Kind::cleaning, {}}; }
    bool is(Kind k) const { return kind == k; }
    // Same case, and for `done` equal reports.
    bool operator==(const SessionPhase& other) const {
        return kind == other.kind && (kind != Kind::done || report == other.report);
    }
};

// The last batch of user picks that can still be put back.
struct PickBatch {
    QUuid id;
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    std::string noun;  // "file", "folder" or "item"
    // "file" when the flags are exactly {false}, "folder" when exactly {true}, else "item".
    static std::string nounFor(const std::vector<std::optional<bool>>& isDirectory);
    bool operator==(const PickBatch&) const = default;
};

struct UninstallBatch {
    QUuid id;
    std::string appName;
    std::string program = {};  // where the app itself was moved from ("" when only its data moved)
    bool operator==(const UninstallBatch&) const = default;
};

// The last scan read from the cache and made ready to show (shown list, default ticks, their
// sums), off the GUI thread: what start() puts up before anything else.
struct CachedScan {
    ScanCacheContents contents;
    std::set<std::string> ids;        // the cached inventory's app ids, lower case
    std::optional<std::string> note;  // the leftovers' lock note the shown list was made with
    std::shared_ptr<const std::vector<Finding>> raw;
    std::shared_ptr<const std::vector<Finding>> shown;
    std::shared_ptr<Selection> selection;
    std::int64_t headline = 0;
    std::int64_t reviewable = 0;
    std::shared_ptr<const ScanExtras> extras;
    std::shared_ptr<const std::vector<AppInfo>> inventory;
};

// What the post-scan measuring is handed, and what it gives back (storage analysis).
struct StorageMeasureRequest {
    std::string home;
    std::vector<std::string> appRoots;
    ScanSummary summary;
    std::shared_ptr<const ScanExtras> extras;
    std::shared_ptr<const std::vector<Finding>> findings;  // raw findings of the scan
    DiskInfo disk;
    QualityOfService priority = QualityOfService::userInitiated;
    Date now;
    std::function<bool()> superseded;    // true once a newer scan started: stop early
    std::shared_ptr<ScanQueues> queues;  // where the app listing and its walks run
};
struct StorageMeasured {
    StorageSnapshot storage;
    std::vector<AppBundle> apps;
    std::optional<Growth> growth;
    HistoryEntry entry;
};
struct InventoryRequest {
    std::vector<AppBundle> bundles;
    std::string home;
    std::shared_ptr<const ScanExtras> extras;  // its size tree sizes the data locations
    QualityOfService priority = QualityOfService::userInitiated;
    std::function<bool()> superseded;
    std::shared_ptr<ScanQueues> queues;  // where the inventory is worked out
};

}  // namespace quillmoor
