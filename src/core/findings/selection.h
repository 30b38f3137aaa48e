// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ticked items across all findings, by item path. Only selectable items are ever ticked or
// counted: items that are not locked, in findings whose rule's action is not `none`. `selected`
// may hold paths no current finding contains (they survive every operation but `adopt`, and count
// nowhere). A pure value without disk access; one owner at a time.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/findings/finding.h"

namespace quillmoor {

enum class CheckState { on, off, mixed };

template <>
struct EnumNames<CheckState> {
    static constexpr std::array<std::string_view, 3> names{"on", "off", "mixed"};
};

// One finding's ticks summed: what the cleanup screens and the session's totals read after
// every tick, made in one pass over the finding's items.
struct SelectionTally {
    std::int64_t selectedBytes = 0;    // ticked selectable items
    std::int64_t reviewableBytes = 0;  // selectable items not ticked
    std::size_t selectable = 0;
    std::size_t selected = 0;

    // As `Selection::state` of the finding.
    CheckState state() const {
        if (selected == 0) return CheckState::off;
        return selected == selectable ? CheckState::on : CheckState::mixed;
    }
    bool operator==(const SelectionTally&) const = default;
};

struct Selection {
    std::unordered_set<std::string> selected;

    Selection() = default;
    // Ticks every selectable item whose defaultSelected is set.
    static Selection defaultsFor(const std::vector<Finding>& findings);

    // Rebuilds the ticks for new findings: an item whose path is in `known` keeps the tick it had
    // in `previous`; any other item is ticked when its defaultSelected is set. Everything else is
    // dropped (so a known item that became locked loses its tick).
    void adopt(const std::vector<Finding>& findings, const Selection& previous,
               const std::unordered_set<std::string>& known);
    // Flips the first selectable item with this path (findings and items in order); nothing when none.
    void toggle(const std::string& itemID, const std::vector<Finding>& findings);
    // Ticks every selectable item whose path is in `ids`; never unticks.
    void select(const std::unordered_set<std::string>& ids, const std::vector<Finding>& findings);
    // For the first finding with this rule id: unticks all its selectable items when all are
    // ticked, otherwise ticks them all. Nothing when no such finding or it has no selectable item.
    void toggleAll(const std::string& findingID, const std::vector<Finding>& findings);

    // off when none of the finding's selectable items is ticked (also when it has none), on when
    // all are, mixed otherwise.
    CheckState state(const Finding& finding) const;
    // One tally per finding, in the order of `findings`.
    std::vector<SelectionTally> tally(const std::vector<Finding>& findings) const;
    // As `tally(findings)`, with the same ticks as when `counts` was made of `counted`: a finding that
    // still shares its items and rule with one there keeps its count.
    std::vector<SelectionTally> tally(const std::vector<Finding>& findings, const std::vector<Finding>& counted,
                                      const std::vector<SelectionTally>& counts) const;
    // Brings `tally` (of `findings`, made before the tick of `path` flipped) up to date, equal to
    // `tally(findings)`: only the items with that path move their finding's sums, so a tick costs
    // a walk over the paths instead of a look-up per item. A finding whose sums a delta cannot
    // follow exactly (a negative size, a sum held at the end of the range) is summed again.
    void retally(std::vector<SelectionTally>& tally, const std::vector<Finding>& findings,
                 const std::string& path) const;
    // Bytes of the ticked selectable items.
    std::int64_t selectedBytes(const std::vector<Finding>& findings) const;
    // Bytes of the selectable items that are not ticked, whatever their rule's safety.
    std::int64_t reviewableBytes(const std::vector<Finding>& findings) const;

    bool operator==(const Selection&) const = default;
};

// Whether an item of this finding can be ticked at all.
bool isSelectable(const Finding& finding, const FindingItem& item);

}  // namespace quillmoor
