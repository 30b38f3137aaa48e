// SPDX-License-Identifier: GPL-3.0-or-later
#include "finding_stats.h"

#include <array>
#include <span>

#include "support/byte_math.h"

namespace quillmoor {

namespace {

// Works out, in one walk over the findings, the figures drawn for each, keyed by finding id. A
// finding that can be ticked takes the next colour of one of three palettes and shows its selected
// plus reviewable bytes; the others are marked as kept and show their full size. Group and safety
// totals are then summed from that finished map, so they build on the same figures as the rows.
constexpr std::array<std::uint32_t, 3> everyonePalette{0x7AA7FF, 0x92B4FF, 0xADC6FF};
constexpr std::array<std::uint32_t, 2> developerPalette{0xFF9F45, 0xFFB46E};
constexpr std::array<std::uint32_t, 2> reviewPalette{0xF5C451, 0xF8D37F};

// A finding without items gives false, so it ends up kept rather than selectable.
bool anyUnlocked(const Finding& finding) {
    for (const auto& item : finding.items)
        if (!item.locked) return true;
    return false;
}

// The shown bytes of the findings that `counts` takes, with their figures.
template <typename Counts>
std::int64_t shownSum(const std::vector<Finding>& findings, const std::unordered_map<std::string, FindingStats>& stats,
                      Counts counts) {
    std::int64_t total = 0;
    for (const Finding& finding : findings) {
        const auto it = stats.find(finding.id());
        if (it != stats.end() && counts(finding, it->second)) total = bytes::add(total, it->second.shownBytes);
    }
    return total;
}

}  // namespace

std::uint32_t FindingStats::deepened(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const auto channel = static_cast<double>((rgb >> shift) & 0xFF);
        // The cast drops the fraction, and the result still fits the channel's eight bits:
        // 0xFF9F45 gives 173, 108 and 46, which is 0xAD6C2E.
        out |= static_cast<std::uint32_t>(channel * 0.68) << shift;
    }
    return out;
}

std::unordered_map<std::string, FindingStats> FindingStats::all(const std::vector<Finding>& findings,
                                                                const Selection& selection) {
    return all(findings, selection.tally(findings));
}

std::unordered_map<std::string, FindingStats> FindingStats::all(const std::vector<Finding>& findings,
                                                                const std::vector<SelectionTally>& tallies) {
    std::size_t everyone = 0, developer = 0, review = 0;
    std::unordered_map<std::string, FindingStats> out;
    out.reserve(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& finding = findings[i];
        // Tallies match findings by position, so both lists must be in the same order; a finding
        // past the end of `tallies` gets a default tally.
        const SelectionTally tally = i < tallies.size() ? tallies[i] : SelectionTally{};
        FindingStats s;
        s.selectedBytes = tally.selectedBytes;
        s.selectable = finding.rule.action != CleanAction::none && anyUnlocked(finding);
        if (s.selectable) {
            // The counters advance only for selectable findings, so a kept one uses up no colour.
            // The third developer finding has counter 2, and 2 % 2 starts again at 0xFF9F45.
            auto pick = [](std::span<const std::uint32_t> palette, std::size_t& counter) {
                return palette[counter++ % palette.size()];
            };
            if (finding.rule.safety == Safety::review)
                s.color = pick(reviewPalette, review);
            else if (finding.rule.group == RuleGroup::developer)
                s.color = pick(developerPalette, developer);
            else
                s.color = pick(everyonePalette, everyone);
            s.inkLight = deepened(s.color);
            s.shownBytes = bytes::add(tally.selectedBytes, tally.reviewableBytes);
        } else {
            s.keep = true;
            s.shownBytes = finding.bytes();
        }
        s.state = tally.state();
        out[finding.id()] = s;
    }
    return out;
}

std::int64_t FindingStats::listedBytes(const std::vector<Finding>& findings,
                                       const std::unordered_map<std::string, FindingStats>& stats, Safety safety) {
    return shownSum(findings, stats,
                    [safety](const Finding& f, const FindingStats&) { return f.rule.safety == safety; });
}

std::int64_t FindingStats::groupBytes(const std::vector<Finding>& findings,
                                      const std::unordered_map<std::string, FindingStats>& stats, RuleGroup group) {
    // Kept findings show their full size, so without the `selectable` test they would swell a
    // total meant for what can be ticked.
    return shownSum(findings, stats,
                    [group](const Finding& f, const FindingStats& s) { return f.rule.group == group && s.selectable; });
}

}  // namespace quillmoor
