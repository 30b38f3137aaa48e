// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The compiled form of a rule list: which rule claims a home-relative path.
//
// Immutable once built and cheap to copy (the compiled data is shared); any number of threads may
// call match() and mayMatchBelow() at once, so the filter check must be thread-safe too.
//
// match() is called for every entry of a scan, so it splits the path once without allocating,
// only tests rules whose patterns could start with the path's first component (an index built at
// construction), and calls the filter check last, only for a path a rule's patterns already claim.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/path_pattern.h"
#include "core/rules/rule.h"

namespace quillmoor {

// Decides a rule's filter for the item at an absolute path (true: the item passes).
using FilterCheck = std::function<bool(const RuleFilter& filter, const std::string& absolutePath)>;

class RuleMatcher {
public:
    // Compiles the rules in order; throws PathPattern::InvalidPattern for the first malformed pattern
    // (within a rule, all patterns before the excludes).
    RuleMatcher(std::vector<Rule> rules, FilterCheck filterCheck);

    // The first rule in book order that claims the path, or nullptr. A rule claims it when the item
    // is not a folder or the rule is not filesOnly, one of its patterns matches, none of its
    // excludes matches, and its filter (if any) passes. `relativePath` has no leading "/";
    // `absolutePath` is the item's own path, handed to the filter check.
    // The returned pointer lives as long as any copy of this matcher.
    const Rule* match(std::string_view relativePath, const std::string& absolutePath, bool isDirectory) const;

    // True when some pattern could match a path inside the folder (never a promise of a match).
    bool mayMatchBelow(std::string_view relativePath) const;

    const std::vector<Rule>& rules() const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

}  // namespace quillmoor
