// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/selection.h"

#include <limits>
#include <string_view>
#include <unordered_map>

#include "support/byte_math.h"

namespace quillmoor {

// The one test of what may be ticked or counted. The methods below apply it again on each walk, so
// a path left in `selected` whose item has since been locked adds nothing to the sums.
bool isSelectable(const Finding& finding, const FindingItem& item) {
    return !item.locked && finding.rule.action != CleanAction::none;
}

Selection Selection::defaultsFor(const std::vector<Finding>& findings) {
    Selection selection;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            if (isSelectable(finding, item) && item.defaultSelected) selection.selected.insert(item.path);
        }
    }
    return selection;
}

void Selection::adopt(const std::vector<Finding>& findings, const Selection& previous,
                      const std::unordered_set<std::string>& known) {
    // The new ticks are gathered apart from `selected` because `previous` may be this very object,
    // and its ticks are read until the last item is done.
    std::unordered_set<std::string> next;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            if (!isSelectable(finding, item)) continue;
            // A known item that the user unticked stays unticked even when its defaultSelected is
            // set; the default speaks only for paths not seen before.
            const bool ticked =
                known.contains(item.path) ? previous.selected.contains(item.path) : item.defaultSelected;
            if (ticked) next.insert(item.path);
        }
    }
    selected = std::move(next);
}

void Selection::toggle(const std::string& itemID, const std::vector<Finding>& findings) {
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            if (item.path != itemID || !isSelectable(finding, item)) continue;
            // erase returns 0 when the path was not ticked, which is the case for ticking it. The
            // return then matters: if a second item had the same path, going on would flip the
            // tick back.
            if (selected.erase(itemID) == 0) selected.insert(itemID);
            return;
        }
    }
}

void Selection::select(const std::unordered_set<std::string>& ids, const std::vector<Finding>& findings) {
    if (ids.empty()) return;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            // The walk goes over the items rather than `ids`, so an id that is unknown or locked
            // never enters `selected`.
            if (isSelectable(finding, item) && ids.contains(item.path)) selected.insert(item.path);
        }
    }
}

void Selection::toggleAll(const std::string& findingID, const std::vector<Finding>& findings) {
    for (const auto& finding : findings) {
        if (finding.id() != findingID) continue;
        std::vector<const std::string*> paths;
        // The direction depends on all the items, so nothing changes until each has been seen.
        // With 2 of 3 ticked the call ticks all 3, and the next call unticks all 3.
        bool allTicked = true;
        for (const auto& item : finding.items) {
            if (!isSelectable(finding, item)) continue;
            paths.push_back(&item.path);
            if (!selected.contains(item.path)) allTicked = false;
        }
        if (paths.empty()) return;
        for (const std::string* path : paths) {
            if (allTicked)
                selected.erase(*path);
            else
                selected.insert(*path);
        }
        return;
    }
}

CheckState Selection::state(const Finding& finding) const {
    std::size_t n = 0, k = 0;
    for (const auto& item : finding.items) {
        if (!isSelectable(finding, item)) continue;
        ++n;
        if (selected.contains(item.path)) ++k;
    }
    // Tested before the comparison with n, because a finding without selectable items has k == n
    // == 0 and must be off, not on.
    if (k == 0) return CheckState::off;
    return k == n ? CheckState::on : CheckState::mixed;
}

namespace {

SelectionTally tallyOf(const Finding& finding, const std::unordered_set<std::string>& selected) {
    SelectionTally t;
    for (const auto& item : finding.items) {
        if (!isSelectable(finding, item)) continue;
        ++t.selectable;
        if (selected.contains(item.path)) {
            ++t.selected;
            t.selectedBytes = bytes::add(t.selectedBytes, item.bytes);
        } else {
            t.reviewableBytes = bytes::add(t.reviewableBytes, item.bytes);
        }
    }
    return t;
}

}  // namespace

std::vector<SelectionTally> Selection::tally(const std::vector<Finding>& findings) const {
    std::vector<SelectionTally> out;
    out.reserve(findings.size());
    for (const auto& finding : findings) out.push_back(tallyOf(finding, selected));
    return out;
}

std::vector<SelectionTally> Selection::tally(const std::vector<Finding>& findings, const std::vector<Finding>& counted,
                                             const std::vector<SelectionTally>& counts) const {
    // `counts` is read by the positions of `counted`, so lists of different lengths cannot be
    // matched up and everything is summed afresh.
    if (counts.size() != counted.size()) return tally(findings);
    std::unordered_map<std::string_view, std::size_t> before;
    for (std::size_t f = 0; f < counted.size(); ++f) before.try_emplace(counted[f].id(), f);
    std::vector<SelectionTally> out;
    out.reserve(findings.size());
    for (const auto& finding : findings) {
        const auto was = before.find(finding.id());
        // Both checks are needed: sizes and locks come from the items, while the rule's action
        // decides whether they are selectable at all. Ticks are not compared, so the caller must
        // not have changed them since `counts` was made.
        const bool same = was != before.end() && counted[was->second].items.sharesWith(finding.items) &&
                          counted[was->second].rule == finding.rule;
        out.push_back(same ? counts[was->second] : tallyOf(finding, selected));
    }
    return out;
}

void Selection::retally(std::vector<SelectionTally>& tally, const std::vector<Finding>& findings,
                        const std::string& path) const {
    if (tally.size() != findings.size()) {
        tally = this->tally(findings);
        return;
    }
    // Read after the flip, so it tells which way the bytes move: from reviewable to selected when
    // the path is now ticked, and back otherwise.
    const bool ticked = selected.contains(path);
    for (std::size_t f = 0; f < findings.size(); ++f) {
        const Finding& finding = findings[f];
        if (finding.rule.action == CleanAction::none) continue;
        // Changes go to a copy, so tally[f] keeps its old value until the result is known to be
        // exact. Ticking an item of 100 bytes in a finding with 300 reviewable leaves 200 there
        // and adds 100 to the selected bytes.
        SelectionTally next = tally[f];
        bool moved = false, exact = true;
        for (const auto& item : finding.items) {
            // With no negative size, a sum held at the end of the range only ever grows there, so
            // adding stays exact; taking away from a held sum is not.
            if (item.bytes < 0) exact = false;
            // The loop does not stop at a match: a finding may hold the path more than once, and
            // the check for negative sizes has to see every item.
            if (item.locked || item.path != path) continue;
            moved = true;
            auto& from = ticked ? next.reviewableBytes : next.selectedBytes;
            auto& to = ticked ? next.selectedBytes : next.reviewableBytes;
            // A sum at the maximum may have lost bytes. Items of the maximum and of 10 bytes are
            // held at the maximum; taking 10 away would give 10 too little, since the other item
            // alone still fills the range.
            if (from == std::numeric_limits<std::int64_t>::max()) exact = false;
            from = bytes::subtract(from, item.bytes);
            to = bytes::add(to, item.bytes);
            if (ticked)
                ++next.selected;
            else
                --next.selected;
        }
        if (!moved) continue;
        // The count is unsigned, so lowering it below 0 wraps to a huge number. The comparison
        // with `selectable` catches that, as well as a count raised too far, and the finding is
        // summed again.
        tally[f] = exact && next.selected <= next.selectable ? next : tallyOf(finding, selected);
    }
}

std::int64_t Selection::selectedBytes(const std::vector<Finding>& findings) const {
    std::int64_t total = 0;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            // Summed per item, not per path: a ticked path held by two findings counts in both, as
            // it does in their tallies.
            if (isSelectable(finding, item) && selected.contains(item.path)) total = bytes::add(total, item.bytes);
        }
    }
    return total;
}

std::int64_t Selection::reviewableBytes(const std::vector<Finding>& findings) const {
    std::int64_t total = 0;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            if (isSelectable(finding, item) && !selected.contains(item.path)) total = bytes::add(total, item.bytes);
        }
    }
    return total;
}

}  // namespace quillmoor
