#pragma once

// The storage model: how the disk's categories and System Data pieces follow from measured figures.
// Pure functions of their arguments, callable from any thread.

#include "core/scan/scan_types.h"
#include "core/storage/storage_snapshot.h"

namespace quillmoor::StorageModel {

// The snapshot brought up to date for new volume totals: only System Data, its `unexplained`
// piece and free move; the measured categories and pieces stay. Unchanged when `disk.total` is
// below 1.
StorageSnapshot refreshed(const StorageSnapshot& snapshot, const DiskInfo& disk);

}  // namespace quillmoor::StorageModel
