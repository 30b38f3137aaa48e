// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/findings_builder.h"

#include <algorithm>
#include <numeric>

#include "core/findings/tagging.h"

namespace quillmoor {

namespace {

// Collects rule hits into one finding per rule and keeps the findings ranked as batches arrive.
// Each batch becomes tagged items, which are merged by size into their rule's list before the
// findings are ranked again. The findings, their totals and the map from rule id to index describe
// the same order and must agree whenever a batch is done. Toolchain folders reported later retag
// items already held and stay in the context for later hits.
bool largerFirst(const FindingItem& a, const FindingItem& b) {
    return a.bytes > b.bytes;
}

int groupRank(const Rule& rule) {
    return rule.group == RuleGroup::everyone ? 0 : 1;
}
int keepRank(const Rule& rule) {
    return rule.safety == Safety::keep ? 1 : 0;
}

}  // namespace

FindingsBuilder::FindingsBuilder(RuleBook rules, std::string home, TagContext context)
    : rules_(std::move(rules)), home_(std::move(home)), context_(std::move(context)) {
    // try_emplace keeps the first rule when an id occurs twice. The map stores indices, so
    // `rules_` must keep its order from here on.
    for (std::size_t i = 0; i < rules_.rules.size(); ++i) ruleIndex_.try_emplace(rules_.rules[i].id, i);
}

void FindingsBuilder::add(const std::vector<Hit>& hits) {
    if (hits.empty()) return;

    // New items per finding position, in arrival order.
    std::unordered_map<std::size_t, std::vector<FindingItem>> fresh;
    for (const Hit& hit : hits) {
        const auto rule = ruleIndex_.find(hit.ruleID);
        // A hit whose rule is not in the book is skipped.
        if (rule == ruleIndex_.end()) continue;
        const Rule& r = rules_.rules[rule->second];
        // For a rule seen for the first time, the index stored is the one the two push_backs below
        // are about to fill.
        auto [at, inserted] = position_.try_emplace(r.id, findings_.size());
        if (inserted) {
            findings_.push_back(Finding::unsorted(r, {}));
            totals_.push_back(0);
        }
        fresh[at->second].push_back(Tagging::item(hit, r, home_, context_));
    }
    if (fresh.empty()) return;

    // A stable sort of the new items merged after the already sorted ones is the same as a stable
    // sort of all items in arrival order: on equal sizes the earlier (existing) items stay first.
    for (auto& [index, items] : fresh) {
        std::stable_sort(items.begin(), items.end(), largerFirst);
        // Unshares the list first, so copies of the finding held elsewhere keep their items
        // unchanged.
        auto& list = findings_[index].items.edit();
        // Kept as an offset because push_back may reallocate and invalidate an iterator. Existing
        // sizes 90, 40 and new ones 70, 40 merge to 90, 70, 40, 40, with the older 40 first.
        const auto middle = static_cast<std::ptrdiff_t>(list.size());
        for (auto& item : items) {
            totals_[index] += item.bytes;
            list.push_back(std::move(item));
        }
        std::inplace_merge(list.begin(), list.begin() + middle, list.end(), largerFirst);
    }

    std::vector<std::size_t> order(findings_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const Rule& ra = findings_[a].rule;
        const Rule& rb = findings_[b].rule;
        // Rules for everyone come first, and within a group the keep rules come last whatever
        // their size. Larger totals then lead, and the id settles ties, so the order does not
        // depend on arrival.
        if (groupRank(ra) != groupRank(rb)) return groupRank(ra) < groupRank(rb);
        if (keepRank(ra) != keepRank(rb)) return keepRank(ra) < keepRank(rb);
        if (totals_[a] != totals_[b]) return totals_[a] > totals_[b];
        return ra.id < rb.id;
    });
    std::vector<Finding> sorted;
    std::vector<std::int64_t> totals;
    sorted.reserve(order.size());
    totals.reserve(order.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(findings_[i]));
        totals.push_back(totals_[i]);
    }
    findings_ = std::move(sorted);
    totals_ = std::move(totals);
    // The sort moved the findings, so the map is rewritten; old indices would send the next
    // batch's items to the wrong rule.
    for (std::size_t i = 0; i < findings_.size(); ++i) position_[findings_[i].rule.id] = i;
}

void FindingsBuilder::addToolchainsInUse(const std::set<std::string>& folders) {
    // The set only grows here, so an unchanged size means no folder was new and no item needs
    // another tag.
    const std::size_t before = context_.toolchainsInUse.size();
    context_.toolchainsInUse.insert(folders.begin(), folders.end());
    if (context_.toolchainsInUse.size() == before) return;
    for (auto& finding : findings_) {
        if (finding.rule.tagger != Tagger::staleTool) continue;
        for (std::size_t i = 0; i < finding.items.size(); ++i) {
            const FindingItem& item = finding.items[i];
            if (!folders.contains(item.path)) continue;
            // The item is turned back into a hit so that it passes through the same tagging as a
            // new one. The hit carries the whole size: 30 bytes that can be taken and 10 that
            // cannot go in as 40, with the 10 given separately.
            const Hit hit{finding.rule.id,
                          item.path,
                          item.bytes + item.unremovableBytes,
                          item.inode,
                          item.modified,
                          item.isDirectory,
                          item.unremovableBytes,
                          item.hold};
            FindingItem tagged = Tagging::item(hit, finding.rule, home_, context_);
            // Keeps the name already shown, whatever name the tagging chose.
            tagged.name = item.name;
            // edit() may move this finding to a new block, so `item` must not be used after this
            // call; the next round fetches its own reference.
            finding.items.edit()[i] = std::move(tagged);
        }
    }
}

}  // namespace quillmoor
