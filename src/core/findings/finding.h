// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Findings: one per rule that matched something, holding the items the rule matched. These value
// types travel the whole cleanup road: builder, cache, query, selection, safety gate, cleaner.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/rule.h"
#include "platform/take_rule.h"
#include "support/date.h"
#include "support/json.h"

namespace quillmoor {

// One cleanable file or folder. Its path is its identity.
struct FindingItem {
    std::string path;        // absolute path, exact bytes
    std::string name;        // display name chosen by the rule's child naming
    std::int64_t bytes = 0;  // allocated size at scan time that a clean can take
    std::uint64_t inode = 0;
    Date modified;
    bool isDirectory = false;
    std::optional<std::string> tag;  // short status text ("In use", idle time of a project, ...)
    bool locked = false;             // shown, but never selectable or cleanable
    bool defaultSelected = false;    // ticked when the user has made no choice
    // Allocated size at scan time beyond `bytes` that a clean could not take: it lies in folders
    // the user may not change. Shown with its reason, never counted as cleanable.
    std::int64_t unremovableBytes = 0;
    platform::Hold hold = {};  // why, when something can't be taken

    const std::string& id() const { return path; }
    bool operator==(const FindingItem&) const = default;
};

// The items of a finding, shared by every copy of it: lists of findings are copied whole when a few
// of them change, and a copy costs a count. Read-only; `edit` unshares them first. Copies may live
// on several threads; one object is used by one thread at a time, like any value.
class FindingItems {
public:
    using value_type = FindingItem;
    using const_iterator = std::vector<FindingItem>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    FindingItems() = default;
    FindingItems(std::vector<FindingItem> items);  // NOLINT(google-explicit-constructor): a vector stands for its items
    FindingItems(std::initializer_list<FindingItem> items) : FindingItems(std::vector<FindingItem>(items)) {}
    FindingItems(const FindingItems& other) noexcept;
    FindingItems(FindingItems&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
    FindingItems& operator=(FindingItems other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~FindingItems();

    const std::vector<FindingItem>& vector() const;
    operator const std::vector<FindingItem>&() const { return vector(); }  // NOLINT(google-explicit-constructor)
    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }
    size_type size() const { return vector().size(); }
    bool empty() const { return vector().empty(); }
    const FindingItem& operator[](size_type i) const { return vector()[i]; }
    const FindingItem& front() const { return vector().front(); }
    const FindingItem& back() const { return vector().back(); }

    // The items to change in place, copied first when another finding shares them.
    std::vector<FindingItem>& edit();
    // Whether both hold the very same items (not merely equal ones).
    bool sharesWith(const FindingItems& other) const { return shared_ == other.shared_; }

    bool operator==(const FindingItems& other) const;

private:
    struct Shared;
    Shared* shared_ = nullptr;  // null when there are none
};

struct Finding {
    Rule rule;
    FindingItems items;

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

// JSON: keys in field order; "tag", "unremovableBytes" and "hold" only when present. Paths and names use the lossless
// path form.
Json toJson(const FindingItem& item);
Json toJson(const Finding& finding);
// Throw DecodingError on a missing key or a wrong type ("tag" may be missing or null; a missing
// "unremovableBytes" is 0).
FindingItem findingItemFromJson(const Json& value);
// Items come back in their stored order.
Finding findingFromJson(const Json& value);

}  // namespace quillmoor
