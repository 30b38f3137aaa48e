// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Folds the walker's hit batches into findings while a scan runs. Each hit's rule is looked up in
// the rule book (hits of unknown rules are dropped), tagged into a FindingItem, and kept with the
// other items of its rule. `findings()` is in the findings order every screen shows:
//   1. group everyone before group developer;
//   2. within a group, rules of safety keep after the others;
//   3. larger total bytes first;
//   4. on equal bytes, the smaller rule id first (byte order).
// Items within a finding are largest first, equal sizes in arrival order (as Finding sorts them).
//
// A value with one owner at a time (not thread-safe). `add` costs the tagging of the new hits
// plus a merge of each touched finding's items, so reading after every batch stays linear in the
// items added rather than re-sorting what was already sorted.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/findings/finding.h"
#include "core/findings/tag_context.h"
#include "core/rules/rule_book.h"
#include "core/scan/scan_types.h"

namespace quillmoor {

class FindingsBuilder {
public:
    FindingsBuilder(RuleBook rules, std::string home, TagContext context);

    // Tags each hit in order and adds it to its rule's finding; repeated paths are not merged.
    // Hits whose rule id is not in the book are dropped. An empty batch changes nothing.
    void add(const std::vector<Hit>& hits);

    // Adds to the toolchains in use (folders chosen by projects, known once the walk has met
    // them): items already tagged by a staleTool rule at one of these paths are tagged again.
    // Order and sizes do not change.
    void addToolchainsInUse(const std::set<std::string>& folders);

    // The findings so far, in findings order; one per rule that received at least one hit. The
    // reference stays valid until the next call to add (or until the builder is destroyed).
    const std::vector<Finding>& findings() const { return findings_; }

    const RuleBook& rules() const { return rules_; }
    const std::string& home() const { return home_; }
    const TagContext& context() const { return context_; }

private:
    RuleBook rules_;
    std::string home_;
    TagContext context_;
    std::unordered_map<std::string, std::size_t> ruleIndex_;  // rule id -> first index in rules_.rules
    std::unordered_map<std::string, std::size_t> position_;   // rule id -> index in findings_
    std::vector<Finding> findings_;                           // in findings order
    std::vector<std::int64_t> totals_;                        // bytes of findings_[i]
};

}  // namespace quillmoor
