// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/item_path_index.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Checks that an index built over a list of findings tells which finding ids are touched by a set
// of cleaned paths. The helper builds each finding from an id and bare item paths. The test shares
// the list with the index, runs a table of path sets through findingsHolding, then asks covers
// about that same list and about a shorter one.
Finding finding(const std::string& id, const std::vector<std::string>& paths) {
    Rule rule;
    rule.id = id;
    std::vector<FindingItem> items;
    for (const auto& path : paths) {
        FindingItem item;
        item.path = path;
        items.push_back(item);
    }
    return Finding::unsorted(rule, std::move(items));
}

// A path names the findings holding it or anything inside it, comparing whole components; the
// index keeps answering for lists that have lost items since.
TEST(ItemPathIndex, NamesTheFindingsHoldingAPathOrWhatLiesInside) {
    const auto list = std::make_shared<const std::vector<Finding>>(
        std::vector<Finding>{finding("caches", {"/h/.cache/big", "/h/.cache/big-copy", "/h/.cache/bigger"}),
                             finding("deep", {"/h/.cache/big/inner", "/h/.cache/small/inner"}),
                             finding("downloads", {"/h/Downloads/a.iso"})});
    const ItemPathIndex index(list);
    struct Case {
        std::set<std::string> cleaned;
        std::set<std::string> named;
    };
    // "/h/.cache/big" names "caches" by equality and "deep" through "/h/.cache/big/inner".
    // "/h/.cache/bi" is a prefix in text but ends inside a component, and "/h/Downloads/a.iso/x"
    // lies below an item, so neither names anything.
    const std::vector<Case> cases{
        {{"/h/.cache/big"}, {"caches", "deep"}},
        {{"/h/.cache/big-copy"}, {"caches"}},
        {{"/h/.cache/small"}, {"deep"}},
        {{"/h/.cache/"}, {"caches", "deep"}},
        {{"/h/.cache/bi", "/h/Down", "/h/Downloads/a.iso/x"}, {}},
        {{"/h/Downloads/a.iso", ""}, {"downloads"}},
    };
    for (const auto& c : cases) EXPECT_EQ(index.findingsHolding(c.cleaned), c.named) << *c.cleaned.begin();

    EXPECT_TRUE(index.covers(list));
    const auto smaller = std::make_shared<const std::vector<Finding>>(std::vector<Finding>{(*list)[0]});
    EXPECT_FALSE(index.covers(smaller));
}

}  // namespace
}  // namespace quillmoor
