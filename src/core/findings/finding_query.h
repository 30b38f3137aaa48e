// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the findings screen's filter bar holds: a safety filter, a search text and a sort order,
// applied to the session's findings; and the one-line explanation shown under a finding's name.
// Pure functions on values; text comparison follows the user's locale (plain Unicode order
// under the "C" locale is replaced by the root collation, so numbers still compare by value).

#include <string>
#include <unordered_set>
#include <vector>

#include "core/findings/finding.h"
#include "core/rules/rule.h"

namespace quillmoor {

struct FindingQuery {
    enum class Filter { all, safe, review };
    enum class Sort { size, name };

    struct Result {
        std::vector<Finding> findings;           // what to show, in order
        std::unordered_set<std::string> expand;  // ids of findings opened because only some items matched
    };

    // The same choice as `apply`, as positions in the findings given rather than copies of them:
    // a screen that keeps the findings alive shows 50,000 items without copying one.
    struct Shown {
        std::size_t finding = 0;         // index in the findings given
        std::vector<std::size_t> items;  // indices in that finding's items, in the order to show
    };
    struct Picks {
        std::vector<Shown> findings;
        std::unordered_set<std::string> expand;
    };

    Filter filter = Filter::all;
    std::string search;  // as typed (UTF-8)
    Sort sort = Sort::size;

    // `findings` is in the order to show under `size`, each with its items largest first.
    // - filter: all keeps every finding (keep included), safe/review only that rule safety;
    // - search (trimmed; blank means none): a finding whose rule name contains it (ignoring case)
    //   stays whole; otherwise only its items whose name contains it stay, and it is listed in
    //   `expand`; a finding left without items is dropped;
    // - sort name: items, then findings by rule name, in ascending file-manager order (case
    //   ignored, digits by value), stable; sort size keeps the given orders.
    Result apply(const std::vector<Finding>& findings) const;
    Picks pick(const std::vector<Finding>& findings) const;

    bool operator==(const FindingQuery&) const = default;
};

template <>
struct EnumNames<FindingQuery::Filter> {
    static constexpr std::array<std::string_view, 3> names{"all", "safe", "review"};
};
template <>
struct EnumNames<FindingQuery::Sort> {
    static constexpr std::array<std::string_view, 2> names{"size", "name"};
};

// The rule's explanation with a note on what cleaning does when the text does not say it already:
// deleteRegenerable adds " · rebuilds itself" unless it mentions "rebuil", "re-download",
// "re-creat", "again" or "brings them back"; trash adds " · goes to Trash" unless it mentions
// "trash" (any letter case); other actions leave it unchanged.
std::string rowExplanation(const Rule& rule);

}  // namespace quillmoor
