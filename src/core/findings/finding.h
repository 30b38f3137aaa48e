// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Findings: one per rule that matched something, holding the items the rule matched. These value
// types travel the whole cleanup road: builder, cache, query, selection, safety gate, cleaner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/rule.h"
#include "support/date.h"
#include "support/json.h"

namespace quillmoor {

// One cleanable file or folder. Its path is its identity.
struct FindingItem {
    std::string path;        // absolute path, exact bytes
    std::string name;        // display name chosen by the rule's child naming
    std::int64_t bytes = 0;  // allocated size at scan time
    std::uint64_t inode = 0;
    Date modified;
    bool isDirectory = false;
    std::optional<std::string> tag;  // short status text ("In use", idle time of a project, ...)
    bool locked = false;             // shown, but never selectable or cleanable
    bool defaultSelected = false;    // ticked when the user has made no choice

    const std::string& id() const { return path; }
    bool operator==(const FindingItem&) const = default;
};

struct Finding {
    Rule rule;
    std::vector<FindingItem> items;

    Finding() = default;
    // Stores the items sorted by bytes, largest first; equal sizes keep their given order.
    Finding(Rule rule, std::vector<FindingItem> items);
    // Keeps the items in the given order (used when reading stored findings).
    static Finding unsorted(Rule rule, std::vector<FindingItem> items);

    const std::string& id() const { return rule.id; }
    // The items' bytes summed; 0 without items. Saturates at the ends of the 64-bit range.
    std::int64_t bytes() const;

    bool operator==(const Finding&) const = default;
};

// JSON: keys in field order; "tag" only when present. Paths and names use the lossless path form.
Json toJson(const FindingItem& item);
Json toJson(const Finding& finding);
// Throw DecodingError on a missing key or a wrong type ("tag" may be missing or null).
FindingItem findingItemFromJson(const Json& value);
// Items come back in their stored order.
Finding findingFromJson(const Json& value);

}  // namespace quillmoor
