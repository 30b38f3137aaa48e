// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/selection.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

FindingItem makeItem(std::string path, std::int64_t bytes, bool preselected, bool locked = false) {
    FindingItem item;
    item.path = std::move(path);
    item.name = item.path;
    item.bytes = bytes;
    item.defaultSelected = preselected;
    item.locked = locked;
    return item;
}

Finding makeFinding(std::string id, CleanAction action, std::vector<FindingItem> items) {
    Rule rule;
    rule.id = std::move(id);
    rule.action = action;
    rule.safety = Safety::safe;
    return Finding::unsorted(rule, std::move(items));
}

class SelectionTest : public ::testing::Test {
protected:
    // "caches": a (10, ticked by default), b (20), locked l (40, preselected flag set but locked);
    // "logs": c (100, ticked by default); "info": action none, d (1000, preselected).
    std::vector<Finding> findings{
        makeFinding("caches", CleanAction::deleteRegenerable,
                    {makeItem("/a", 10, true), makeItem("/b", 20, false), makeItem("/l", 40, true, true)}),
        makeFinding("logs", CleanAction::trash, {makeItem("/c", 100, true)}),
        makeFinding("info", CleanAction::none, {makeItem("/d", 1000, true)}),
    };

    static Selection of(std::unordered_set<std::string> paths) {
        Selection s;
        s.selected = std::move(paths);
        return s;
    }
};

TEST_F(SelectionTest, DefaultsTickOnlySelectablePreselectedItems) {
    const Selection s = Selection::defaultsFor(findings);
    EXPECT_EQ(s, of({"/a", "/c"}));
    EXPECT_EQ(s.state(findings[0]), CheckState::mixed);
    EXPECT_EQ(s.state(findings[1]), CheckState::on);
    EXPECT_EQ(s.state(findings[2]), CheckState::off);
    EXPECT_EQ(s.selectedBytes(findings), 110);
    EXPECT_EQ(s.reviewableBytes(findings), 20);
}

// The one-pass tally agrees with the separate sums and states, ticks on locked, unselectable and
// unknown paths included.
TEST_F(SelectionTest, TallyAgreesWithTheSumsAndStates) {
    for (const Selection& s : {Selection{}, Selection::defaultsFor(findings), of({"/a", "/b", "/l", "/d", "/x"})}) {
        const auto tally = s.tally(findings);
        ASSERT_EQ(tally.size(), findings.size());
        std::int64_t selected = 0, reviewable = 0;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(tally[i].state(), s.state(findings[i])) << findings[i].id();
            selected += tally[i].selectedBytes;
            reviewable += tally[i].reviewableBytes;
        }
        EXPECT_EQ(selected, s.selectedBytes(findings));
        EXPECT_EQ(reviewable, s.reviewableBytes(findings));
    }
}

// A tally brought up to date tick by tick equals a fresh one after every step: a path in two
// findings, locked and unselectable items, paths that flip nothing, and findings whose sums a
// delta cannot follow (a negative size, sums held at the end of the range).
TEST(Selection, RetallyAfterEachTickEqualsAFreshTally) {
    const std::int64_t huge = INT64_MAX / 2 + 1;
    const std::vector<Finding> findings{
        makeFinding("caches", CleanAction::deleteRegenerable,
                    {makeItem("/a", 10, true), makeItem("/both", 20, false), makeItem("/l", 40, true, true)}),
        makeFinding("logs", CleanAction::trash,
                    {makeItem("/both", 20, true), makeItem("/c", 100, false), makeItem("/locked", 5, false, true)}),
        makeFinding("info", CleanAction::none, {makeItem("/d", 1000, true)}),
        makeFinding("odd", CleanAction::trash, {makeItem("/neg", -30, false), makeItem("/e", 7, true)}),
        makeFinding("big", CleanAction::trash,
                    {makeItem("/x", huge, true), makeItem("/y", huge, true), makeItem("/z", 3, false)}),
    };
    struct Case {
        const char* name;
        Selection start;
        std::vector<std::string> toggles;
    };
    Selection all;
    for (const auto& finding : findings)
        for (const auto& item : finding.items) all.selected.insert(item.path);
    const std::vector<Case> cases{
        {"one path back and forth", Selection::defaultsFor(findings), {"/a", "/a", "/a"}},
        {"a path in two findings", Selection{}, {"/both", "/c", "/both", "/a", "/both"}},
        {"paths that flip nothing", Selection::defaultsFor(findings), {"/l", "/d", "/locked", "/nowhere"}},
        {"a negative size", Selection::defaultsFor(findings), {"/neg", "/e", "/neg", "/e"}},
        {"sums held at the end", Selection::defaultsFor(findings), {"/x", "/z", "/x", "/y", "/y", "/x"}},
        {"everything ticked first", all, {"/a", "/both", "/c", "/neg", "/x", "/z", "/a"}},
    };
    for (const auto& c : cases) {
        Selection s = c.start;
        auto tally = s.tally(findings);
        for (std::size_t step = 0; step < c.toggles.size(); ++step) {
            const std::string& path = c.toggles[step];
            const bool before = s.selected.contains(path);
            s.toggle(path, findings);
            if (s.selected.contains(path) != before) s.retally(tally, findings, path);
            EXPECT_EQ(tally, s.tally(findings)) << c.name << ", step " << step << " (" << path << ")";
        }
    }
    // A tally made for other findings is made again.
    Selection s = Selection::defaultsFor(findings);
    std::vector<SelectionTally> stale(2);
    s.toggle("/a", findings);
    s.retally(stale, findings, "/a");
    EXPECT_EQ(stale, s.tally(findings));
}

TEST_F(SelectionTest, ToggleAllTicksThenUnticksAndSkipsUnselectable) {
    Selection s = Selection::defaultsFor(findings);
    s.toggleAll("caches", findings);
    EXPECT_EQ(s, of({"/a", "/b", "/c"}));
    EXPECT_EQ(s.state(findings[0]), CheckState::on);
    s.toggleAll("caches", findings);
    EXPECT_EQ(s, of({"/c"}));
    EXPECT_EQ(s.state(findings[0]), CheckState::off);

    const Selection before = s;
    s.toggleAll("info", findings);
    s.toggleAll("nothing", findings);
    EXPECT_EQ(s, before);
}

TEST_F(SelectionTest, ToggleAndSelectIgnoreUnselectableAndUnknownPaths) {
    Selection s = of({"/gone"});
    for (const char* path : {"/l", "/d", "/nowhere"}) s.toggle(path, findings);
    s.select({"/l", "/d", "/nowhere"}, findings);
    s.toggleAll("logs", findings);
    s.toggleAll("logs", findings);
    EXPECT_EQ(s, of({"/gone"}));
    EXPECT_EQ(s.selectedBytes(findings), 0);
    EXPECT_EQ(s.state(findings[0]), CheckState::off);

    s.toggle("/b", findings);
    s.select({"/a"}, findings);
    EXPECT_EQ(s, of({"/gone", "/a", "/b"}));
    s.toggle("/b", findings);
    EXPECT_EQ(s, of({"/gone", "/a"}));
}

TEST_F(SelectionTest, AdoptKeepsKnownChoicesAndDefaultsNewItems) {
    // Previously: a unticked by the user, b ticked, l ticked while it was unlocked; /gone stale.
    const Selection previous = of({"/b", "/l", "/gone"});
    const std::unordered_set<std::string> known{"/a", "/b", "/l", "/gone"};
    Selection s;
    s.adopt(findings, previous, known);
    EXPECT_EQ(s, of({"/b", "/c"}));  // a stays unticked, c is new and preselected, l is locked now

    Selection fresh = of({"/x"});
    fresh.adopt(findings, previous, {});
    EXPECT_EQ(fresh, Selection::defaultsFor(findings));
}

TEST(Selection, ByteSumsStopAtTheEndOfTheRangeInsteadOfWrapping) {
    // Sizes read back from a damaged cache.
    const std::int64_t half = INT64_MAX / 2 + 1;
    const std::vector<Finding> findings{makeFinding("big", CleanAction::trash,
                                                    {makeItem("/x", half, true), makeItem("/y", half, true),
                                                     makeItem("/p", half, false), makeItem("/q", half, false)})};
    const Selection s = Selection::defaultsFor(findings);
    EXPECT_EQ(s.selectedBytes(findings), INT64_MAX);
    EXPECT_EQ(s.reviewableBytes(findings), INT64_MAX);
}

}  // namespace
}  // namespace quillmoor
