// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The production post-scan measuring of the session: the app bundles, the storage probe, the
// snapshot, the day's history entry and the weekly growth, then the app inventory. Blocking
// functions for the session's measure queue; each checks `superseded` before every heavy stage
// (bundle scan, probe, system walk, inventory) so that an outdated run frees the queue early.
//
// The engine's coroutines used here (bundle scanner, history store, inventory) are awaited with a
// local event loop on the calling worker thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session/quillmoor_session.h"
#include "core/storage/storage_model.h"

namespace quillmoor {

class HistoryStore;

// What the storage probe measures besides the size tree.
struct StorageProbe {
    PieceMeasurements measured;
    std::int64_t system = 0;
    std::int64_t localSnapshots = 0;
    std::int64_t reserved = 0;  // blocks the file system keeps for the system (free less available)
};

class StorageMeasuring {
public:
    using Superseded = std::function<bool()>;
    // Given the home scan's extras; nullopt when superseded midway.
    using Probe = std::function<std::optional<StorageProbe>(const ScanExtras& extras, const Superseded& superseded)>;

    static constexpr std::size_t topFolderCount = 200;

    // Bundles (with the launcher's apps of `desktop` when given), probe, snapshot, entry and
    // growth (against the history without the entry).
    static std::optional<QuillmoorSession::Measured> measure(
        const QuillmoorSession::MeasureRequest& request, const Probe& probe, HistoryStore& history,
        const std::vector<std::string>& flatpakRoots,
        const std::optional<platform::DesktopPlaces>& desktop = std::nullopt);
    // The inventory of the request's bundles; nullopt when superseded.
    static std::optional<std::vector<AppInfo>> inventory(const QuillmoorSession::InventoryRequest& request);
    // Appends the entry; a failure is logged and otherwise ignored.
    static void record(HistoryStore& history, const HistoryEntry& entry);

    // The probe of this machine for `home`: its pieces, the system's own bytes, local snapshots.
    static Probe liveProbe(std::string home);

    // The pieces of the computation, pure.
    static StorageInputs inputs(const DiskInfo& disk, const StorageProbe& probe, const std::vector<AppBundle>& apps,
                                std::int64_t homeBytes, const FolderSizes& folders);
    // Rule name -> bytes of every item of the findings of that name.
    static std::map<std::string, std::int64_t> perRule(const QuillmoorSession::Findings& findings);
    // The largest descendants of the root (any depth; equal bytes by path), at most `limit`.
    static std::map<std::string, std::int64_t> topFolders(const SizeNode& tree, std::size_t limit = topFolderCount);
};

}  // namespace quillmoor
