// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/finding.h"

#include <algorithm>
#include <atomic>

#include "core/scan/scan_types.h"
#include "support/path_text.h"

namespace quillmoor {

// The count is read with acquire: items another thread let go of were read there before, and
// are changed here only after.
struct FindingItems::Shared {
    // Starts at 1 for the object that creates the block. The items may be changed only while the
    // count is 1.
    std::atomic<std::size_t> holders{1};
    std::vector<FindingItem> items;
};

FindingItems::FindingItems(std::vector<FindingItem> items) {
    // An empty list allocates nothing and leaves the pointer null.
    if (!items.empty()) shared_ = new Shared{1, std::move(items)};
}

FindingItems::FindingItems(const FindingItems& other) noexcept : shared_(other.shared_) {
    // Relaxed is enough here: `other` holds the block during the copy, so the count cannot reach
    // zero, and no items are handed over through it.
    if (shared_) shared_->holders.fetch_add(1, std::memory_order_relaxed);
}

FindingItems::~FindingItems() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acquire-release order makes other holders' reads finish before the delete.
    if (shared_ && shared_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared_;
}

const std::vector<FindingItem>& FindingItems::vector() const {
    // One lasting empty vector serves every null object, so begin() and end(), which call this
    // separately, still belong to the same container.
    static const std::vector<FindingItem> none;
    return shared_ ? shared_->items : none;
}

std::vector<FindingItem>& FindingItems::edit() {
    if (!shared_) {
        shared_ = new Shared;
    } else if (shared_->holders.load(std::memory_order_acquire) != 1) {
        *this = FindingItems(std::vector<FindingItem>(shared_->items));
        // Copying a shared block whose vector is empty gives a null pointer again, because the
        // constructor allocates nothing for an empty list. The reference returned below needs a
        // real block.
        if (!shared_) shared_ = new Shared;
    }
    return shared_->items;
}

bool FindingItems::operator==(const FindingItems& other) const {
    // The pointer test saves comparing items that are shared. Going through vector() makes a null
    // object equal to a block with an empty vector, which edit() can leave behind.
    return shared_ == other.shared_ || vector() == other.vector();
}

Finding::Finding(Rule r, std::vector<FindingItem> list) : rule(std::move(r)) {
    // Sorting happens on the plain vector, before it goes into the shared holder, which offers
    // read-only access.
    std::stable_sort(list.begin(), list.end(),
                     [](const FindingItem& a, const FindingItem& b) { return a.bytes > b.bytes; });
    items = std::move(list);
}

Finding Finding::unsorted(Rule rule, std::vector<FindingItem> items) {
    Finding f;
    f.rule = std::move(rule);
    f.items = std::move(items);
    return f;
}

std::int64_t Finding::bytes() const {
    // Sizes come from stored files too; a sum past the 64-bit range stops at its end instead of wrapping.
    std::int64_t total = 0;
    for (const auto& item : items) {
        // On overflow the builtin has already stored the wrapped sum, so it is replaced at once. A
        // sum can only overflow in the direction of the item's sign: INT64_MAX - 5 plus 10 becomes
        // INT64_MAX.
        if (__builtin_add_overflow(total, item.bytes, &total)) total = item.bytes > 0 ? INT64_MAX : INT64_MIN;
    }
    return total;
}

Json toJson(const FindingItem& item) {
    Json out = Json::object();
    out["path"] = pathToJson(item.path);
    out["name"] = pathToJson(item.name);
    out["bytes"] = item.bytes;
    out["inode"] = item.inode;
    out["modified"] = item.modified.sinceReference();
    out["isDirectory"] = item.isDirectory;
    if (item.tag) out["tag"] = pathToJson(*item.tag);
    out["locked"] = item.locked;
    out["defaultSelected"] = item.defaultSelected;
    // Zero is left out, and the reader falls back to the field's default of 0, so the value
    // survives a round trip.
    if (item.unremovableBytes > 0) out["unremovableBytes"] = item.unremovableBytes;
    if (item.hold.cause != platform::HoldCause::none) out["hold"] = toJson(item.hold);
    return out;
}

Json toJson(const Finding& finding) {
    Json out = Json::object();
    out["rule"] = toJson(finding.rule);
    Json items = Json::array();
    for (const auto& item : finding.items) items.push_back(toJson(item));
    out["items"] = std::move(items);
    return out;
}

FindingItem findingItemFromJson(const Json& value) {
    FindingItem item;
    item.path = pathAt(value, "path");
    item.name = pathAt(value, "name");
    item.bytes = json::int64At(value, "bytes");
    item.inode = json::uint64At(value, "inode");
    item.modified = Date::fromReference(json::doubleAt(value, "modified"));
    item.isDirectory = json::boolAt(value, "isDirectory");
    if (const Json* tag = json::optional(value, "tag")) item.tag = pathFromJson(*tag, "tag");
    item.locked = json::boolAt(value, "locked");
    item.defaultSelected = json::boolAt(value, "defaultSelected");
    // A negative stored size is raised to 0.
    if (const Json* rest = json::optional(value, "unremovableBytes"))
        item.unremovableBytes = std::max<std::int64_t>(0, json::asInt64(*rest, "unremovableBytes"));
    if (const Json* hold = json::optional(value, "hold")) item.hold = holdFromJson(*hold);
    return item;
}

Finding findingFromJson(const Json& value) {
    Rule rule = ruleFromJson(json::require(value, "rule"));
    const Json& items = json::require(value, "items");
    if (!items.is_array()) throw DecodingError("Expected to decode an array for \"items\".");
    std::vector<FindingItem> list;
    list.reserve(items.size());
    for (const Json& item : items) list.push_back(findingItemFromJson(item));
    // The sorting constructor would put the largest items first again and lose a stored order that
    // differs.
    return Finding::unsorted(std::move(rule), std::move(list));
}

}  // namespace quillmoor
