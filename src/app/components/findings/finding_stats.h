// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The figures the cleanup screens draw for one finding: whether it can be ticked, its tick state,
// its selected and shown bytes, and its fill colour, handed out from three small palettes in list
// order so neighbouring findings differ. Pure: reads only its arguments.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/findings/finding.h"
#include "core/findings/selection.h"

namespace quillmoor {

struct FindingStats {
    bool selectable = false;
    CheckState state = CheckState::off;
    std::int64_t selectedBytes = 0;
    std::int64_t shownBytes = 0;
    std::uint32_t color = 0;     // 0xRRGGBB, the same in both appearances
    std::uint32_t inkLight = 0;  // the ink in the light appearance; the dark one is `color`
    bool keep = false;           // not selectable: drawn in the shared grey (`Colors.findingStats.keep`)

    bool operator==(const FindingStats&) const = default;

    // One entry per rule id of `findings`; a later finding with the same id replaces the earlier.
    static std::unordered_map<std::string, FindingStats> all(const std::vector<Finding>& findings,
                                                             const Selection& selection);
    // The same from the ticks already summed per finding (`Selection::tally` of `findings`):
    // no pass over the items, which is what keeps a tick cheap.
    static std::unordered_map<std::string, FindingStats> all(const std::vector<Finding>& findings,
                                                             const std::vector<SelectionTally>& tallies);
    // What the cleanup list's header of `group` sums when nothing is filtered out: the shown bytes
    // of the group's findings that can be ticked. Other screens quote it from here.
    static std::int64_t groupBytes(const std::vector<Finding>& findings,
                                   const std::unordered_map<std::string, FindingStats>& stats, RuleGroup group);
    // What the cleanup list holds under the filter of `safety` (Safe or Review), search aside: the
    // shown bytes of every finding of that safety, as its rows show them. The filter's own figure.
    static std::int64_t listedBytes(const std::vector<Finding>& findings,
                                    const std::unordered_map<std::string, FindingStats>& stats, Safety safety);
    // Each RGB channel times 0.68, truncated: the darker ink of the light appearance.
    static std::uint32_t deepened(std::uint32_t rgb);
};

}  // namespace quillmoor
