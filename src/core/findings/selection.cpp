// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/selection.h"

#include "support/byte_math.h"

namespace quillmoor {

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
    std::unordered_set<std::string> next;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            if (!isSelectable(finding, item)) continue;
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
            if (selected.erase(itemID) == 0) selected.insert(itemID);
            return;
        }
    }
}

void Selection::select(const std::unordered_set<std::string>& ids, const std::vector<Finding>& findings) {
    if (ids.empty()) return;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
            if (isSelectable(finding, item) && ids.contains(item.path)) selected.insert(item.path);
        }
    }
}

void Selection::toggleAll(const std::string& findingID, const std::vector<Finding>& findings) {
    for (const auto& finding : findings) {
        if (finding.id() != findingID) continue;
        std::vector<const std::string*> paths;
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
    if (k == 0) return CheckState::off;
    return k == n ? CheckState::on : CheckState::mixed;
}

std::vector<SelectionTally> Selection::tally(const std::vector<Finding>& findings) const {
    std::vector<SelectionTally> out;
    out.reserve(findings.size());
    for (const auto& finding : findings) {
        SelectionTally& t = out.emplace_back();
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
    }
    return out;
}

std::int64_t Selection::selectedBytes(const std::vector<Finding>& findings) const {
    std::int64_t total = 0;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) {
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
