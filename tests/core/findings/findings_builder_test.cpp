// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/findings_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/findings/tagging.h"

namespace quillmoor {
namespace {

// Checks that hits arriving in batches are grouped by rule ID into tagged, ordered findings. After
// each add() the findings must equal what sorting all hits at once would give, with ties in
// arrival order. Toolchains reported as in use change the tags of items already held and of hits
// that come later. The helpers fix the dates, so tags do not depend on the clock. The last test
// compares the builder with a separate one-shot calculation.
Rule makeRule(std::string id, RuleGroup group, Safety safety) {
    Rule rule;
    rule.id = std::move(id);
    // Reads rule.id because the parameter has already been moved from.
    rule.name = rule.id;
    rule.group = group;
    rule.safety = safety;
    rule.action = safety == Safety::keep ? CleanAction::none : CleanAction::trash;
    rule.patterns = {"x"};
    return rule;
}

// The same date for each hit, so within one rule the items differ only by path and size.
Hit makeHit(std::string ruleID, std::string path, std::int64_t bytes) {
    return Hit{std::move(ruleID), std::move(path), bytes, 1, Date::fromReference(1000), false};
}

TagContext fixedContext() {
    return TagContext{Date::fromReference(2000), 60, 90, {}, {}, {}, {}};
}

std::vector<std::string> ids(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) out.push_back(f.id());
    return out;
}

std::vector<std::string> paths(const Finding& finding) {
    std::vector<std::string> out;
    for (const auto& item : finding.items) out.push_back(item.path);
    return out;
}

TEST(FindingsBuilder, OrdersByGroupThenKeepThenBytesThenID) {
    RuleBook book;
    book.rules = {
        makeRule("dev", RuleGroup::developer, Safety::safe), makeRule("devKeep", RuleGroup::developer, Safety::keep),
        makeRule("keep", RuleGroup::everyone, Safety::keep), makeRule("safe", RuleGroup::everyone, Safety::safe),
        makeRule("b", RuleGroup::everyone, Safety::review),  makeRule("a", RuleGroup::everyone, Safety::review)};
    FindingsBuilder builder(book, "/h", fixedContext());
    builder.add({makeHit("safe", "/h/s", 10), makeHit("keep", "/h/k", 1000), makeHit("dev", "/h/d", 5000),
                 makeHit("devKeep", "/h/dk", 9000), makeHit("b", "/h/b", 7), makeHit("a", "/h/a", 7)});
    // safe leads its group with 10 bytes, and a and b tie at 7, so their IDs decide. keep comes
    // after them despite its 1000 bytes, and the developer group follows however large it is.
    EXPECT_EQ(ids(builder.findings()), (std::vector<std::string>{"safe", "a", "b", "keep", "dev", "devKeep"}));

    // Totals change the order as batches arrive.
    builder.add({makeHit("a", "/h/a2", 100)});
    // a now totals 7 + 100 = 107 and passes safe at 10, yet keep with 1000 stays behind the others
    // of its group.
    EXPECT_EQ(ids(builder.findings()), (std::vector<std::string>{"a", "safe", "b", "keep", "dev", "devKeep"}));
    EXPECT_EQ(builder.findings()[0].bytes(), 107);
}

TEST(FindingsBuilder, DropsUnknownRulesAndIgnoresEmptyBatches) {
    RuleBook book;
    book.rules = {makeRule("known", RuleGroup::everyone, Safety::safe)};
    FindingsBuilder builder(book, "/h", fixedContext());
    builder.add({});
    EXPECT_TRUE(builder.findings().empty());
    builder.add({makeHit("missing", "/h/x", 5)});
    EXPECT_TRUE(builder.findings().empty());
    // The unknown rule's hit is dropped on its own; the known hits in the same batch are still
    // taken.
    builder.add({makeHit("missing", "/h/x", 5), makeHit("known", "/h/y", 3), makeHit("known", "/h/y", 3)});
    ASSERT_EQ(builder.findings().size(), 1u);
    EXPECT_EQ(paths(builder.findings()[0]), (std::vector<std::string>{"/h/y", "/h/y"}));  // repeated paths stay
    // A copy, so that a change made by the empty batch would show in the comparison.
    const auto before = builder.findings();
    builder.add({});
    EXPECT_EQ(builder.findings(), before);
}

TEST(FindingsBuilder, ItemsAreTaggedAndLargestFirstInArrivalOrderAcrossBatches) {
    RuleBook book;
    book.rules = {makeRule("r", RuleGroup::everyone, Safety::safe)};
    FindingsBuilder builder(book, "/h", fixedContext());
    builder.add({makeHit("r", "/h/a", 5), makeHit("r", "/h/b", 9)});
    builder.add({makeHit("r", "/h/c", 5), makeHit("r", "/h/d", 1), makeHit("r", "/h/e", 9)});
    ASSERT_EQ(builder.findings().size(), 1u);
    // b and e tie at 9 bytes, a and c at 5. Each pair keeps arrival order although its members
    // came in different batches.
    EXPECT_EQ(paths(builder.findings()[0]), (std::vector<std::string>{"/h/b", "/h/e", "/h/a", "/h/c", "/h/d"}));
    EXPECT_EQ(builder.findings()[0].items[0],
              Tagging::item(makeHit("r", "/h/b", 9), book.rules[0], "/h", fixedContext()));
}

// Folding in many batches gives what one sort of everything would: each finding built from all
// of its items in arrival order, findings in the documented order.
TEST(FindingsBuilder, ToolchainsFoundInUseAfterTaggingAreTaggedAgain) {
    RuleBook book;
    book.rules = {makeRule("tools", RuleGroup::developer, Safety::review),
                  makeRule("other", RuleGroup::developer, Safety::safe)};
    // Only this rule tags by tool use. The other rule gets a hit on the same folder, /h/t/a, to
    // show that the path alone does not change a tag.
    book.rules[0].tagger = Tagger::staleTool;
    FindingsBuilder builder(book, "/h", fixedContext());
    builder.add({makeHit("tools", "/h/t/a", 30), makeHit("tools", "/h/t/b", 20), makeHit("other", "/h/t/a", 10)});
    // Copied before the tags change, as the later checks compare against this state.
    const std::vector<Finding> before = builder.findings();
    ASSERT_EQ(before.size(), 2u);

    // No hit for /h/t/elsewhere has arrived yet, so the builder has to remember it for the batch
    // added below.
    builder.addToolchainsInUse({"/h/t/a", "/h/t/elsewhere"});
    const auto& after = builder.findings();
    ASSERT_EQ(ids(after), ids(before));
    // Picks the findings by rule ID, so the tag checks do not depend on which one comes first.
    const Finding& tools = after[0].rule.id == "tools" ? after[0] : after[1];
    const Finding& other = after[0].rule.id == "tools" ? after[1] : after[0];
    ASSERT_EQ(paths(tools), (std::vector<std::string>{"/h/t/a", "/h/t/b"}));
    EXPECT_EQ(tools.items[0].tag, "In use");
    EXPECT_TRUE(tools.items[0].locked);
    // Being in use also locks the item and takes it out of the default selection; the folder that
    // is not in use keeps a tag based on its age.
    EXPECT_FALSE(tools.items[0].defaultSelected);
    EXPECT_EQ(tools.items[1].tag, "Last used 1 mo ago");
    EXPECT_FALSE(tools.items[1].locked);
    // Only toolchain findings are tagged by use.
    EXPECT_EQ(other, before[0].rule.id == "other" ? before[0] : before[1]);

    // Later hits of a folder in use are tagged so from the start.
    builder.add({makeHit("tools", "/h/t/elsewhere", 5)});
    // Asks the builder again, since references taken before add() may no longer be valid.
    const Finding& again = builder.findings()[0].rule.id == "tools" ? builder.findings()[0] : builder.findings()[1];
    // At 5 bytes, below 30 and 20, the new item sorts last, so back() is the one just added.
    EXPECT_EQ(again.items.back().tag, "In use");
}

TEST(FindingsBuilder, BatchesMatchOneShotSort) {
    RuleBook book;
    for (int i = 0; i < 12; ++i) {
        // Multiples of 3 are developer rules and multiples of 4 are keep rules, so all four
        // combinations occur: 0 is both, 3 only developer, 4 only keep and 1 neither.
        book.rules.push_back(makeRule("rule" + std::to_string(i), i % 3 ? RuleGroup::everyone : RuleGroup::developer,
                                      i % 4 ? Safety::safe : Safety::keep));
    }
    // A fixed seed, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<Hit> all;
    FindingsBuilder builder(book, "/h", fixedContext());
    for (int batch = 0; batch < 30; ++batch) {
        std::vector<Hit> hits;
        for (int i = 0; i < 40; ++i) {
            // Sizes run from 0 to 7 over 1200 hits, so ties are frequent and arrival order
            // matters. The number in the path counts all earlier hits, which keeps paths unique:
            // the fourth hit of the second batch gets 40 + 3 = 43.
            hits.push_back(makeHit("rule" + std::to_string(random() % 12),
                                   "/h/" + std::to_string(all.size() + hits.size()),
                                   static_cast<std::int64_t>(random() % 8)));
        }
        builder.add(hits);
        all.insert(all.end(), hits.begin(), hits.end());
    }

    std::vector<Finding> expected;
    // Builds each finding in one go from its hits in arrival order; the Finding constructor then
    // sorts by size and keeps ties as they came. A rule without hits gets no finding.
    for (const auto& rule : book.rules) {
        std::vector<FindingItem> items;
        for (const auto& hit : all) {
            if (hit.ruleID == rule.id) items.push_back(Tagging::item(hit, rule, "/h", fixedContext()));
        }
        if (!items.empty()) expected.emplace_back(rule, std::move(items));
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Finding& a, const Finding& b) {
        const auto key = [](const Finding& f) {
            // Tuples compare from left to right, and negating the bytes puts the largest first:
            // (0, 0, -107, "a") comes before (0, 0, -10, "safe"). IDs are unique and compare as
            // text, so on a tie "rule10" precedes "rule2".
            return std::make_tuple(f.rule.group == RuleGroup::everyone ? 0 : 1, f.rule.safety == Safety::keep ? 1 : 0,
                                   -f.bytes(), f.rule.id);
        };
        return key(a) < key(b);
    });
    EXPECT_EQ(builder.findings(), expected);
}

}  // namespace
}  // namespace quillmoor
