// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One measured day of the storage history, and the items of the weekly growth. Plain values;
// the history store (its file, its growth rules) builds on them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/storage/storage_snapshot.h"
#include "support/date.h"
#include "support/json.h"

namespace quillmoor {

struct HistoryEntry {
    Date date;                                      // when the measurement was taken
    std::map<CategoryID, std::int64_t> categories;  // may hold `free`, which growth ignores
    std::map<std::string, std::int64_t> perRule;    // keyed by the rule's name
    std::map<std::string, std::int64_t> folders;    // keyed by absolute folder path (exact bytes)
    bool operator==(const HistoryEntry&) const = default;
};

// One growing item: a rule's name or a folder's last component, and its growth in bytes.
struct GrowthItem {
    std::string label;
    std::int64_t delta = 0;
    bool operator==(const GrowthItem&) const = default;
};

// The weekly growth: total growth in bytes (may be zero or negative) and the largest growers.
struct Growth {
    std::int64_t total = 0;
    std::vector<GrowthItem> top;
    bool operator==(const Growth&) const = default;
};

// An entry object has exactly "date" (seconds since 2001 as a double), "categories" (object keyed
// by category case names), "perRule" and "folders" (objects of integers). Folder paths that are not
// UTF-8 are stored as member names in the lossless path form. Reading throws DecodingError.
Json toJson(const HistoryEntry& entry);
HistoryEntry historyEntryFromJson(const Json& value);

// {"label": ..., "delta": ...}, both required.
Json toJson(const GrowthItem& item);
GrowthItem growthItemFromJson(const Json& value);

// {"total": ..., "top": [GrowthItem, ...]}, both required (the scan cache's "growth" member).
Json toJson(const Growth& growth);
Growth growthFromJson(const Json& value);

}  // namespace quillmoor
