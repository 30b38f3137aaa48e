// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/finding_query.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Checks how a query narrows and orders findings, and how a rule's explanation is completed for
// its row. The helpers build findings in memory, and run() applies a query to the fixture's list,
// which some tests replace first. Safety filter and search must both accept a finding. A match on
// the rule name keeps it whole, while a match on item names alone keeps just those items and puts
// the finding's ID in expand.
FindingItem makeItem(std::string name, std::int64_t bytes) {
    FindingItem item;
    item.path = "/h/" + name + "/" + std::to_string(bytes);
    item.name = std::move(name);
    item.bytes = bytes;
    return item;
}

// The Finding constructor orders items largest first, so the sizes passed in decide the item order
// that the tests expect before any sort by name.
Finding makeFinding(std::string id, std::string name, Safety safety, std::vector<FindingItem> items) {
    Rule rule;
    rule.id = std::move(id);
    rule.name = std::move(name);
    rule.safety = safety;
    return Finding(rule, std::move(items));
}

std::vector<std::string> ids(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) out.push_back(f.id());
    return out;
}

std::vector<std::string> names(const Finding& finding) {
    std::vector<std::string> out;
    for (const auto& item : finding.items) out.push_back(item.name);
    return out;
}

class FindingQueryTest : public ::testing::Test {
protected:
    // Totals are 600, 90 and 10 bytes, so the list already stands in size order. It is not const
    // because tests assign their own findings before calling run().
    std::vector<Finding> findings{
        makeFinding("caches", "App caches", Safety::safe,
                    {makeItem("Élan Editor", 300), makeItem("zsh", 200), makeItem("élan helper", 100)}),
        makeFinding("downloads", "Old downloads", Safety::review,
                    {makeItem("setup.dmg", 50), makeItem("Photos.zip", 40)}),
        makeFinding("mail", "Mail attachments", Safety::keep, {makeItem("report.pdf", 10)}),
    };

    // Reads the fixture's list at the time of the call, so a test that replaces findings must do
    // so first.
    FindingQuery::Result run(FindingQuery::Filter filter, std::string search,
                             FindingQuery::Sort sort = FindingQuery::Sort::size) {
        FindingQuery query;
        query.filter = filter;
        query.search = std::move(search);
        query.sort = sort;
        return query.apply(findings);
    }
};

TEST_F(FindingQueryTest, FiltersAndSearches) {
    using F = FindingQuery::Filter;
    // shown holds the finding IDs in result order; expand holds the IDs of findings that matched
    // only through their items. It is a set, so its order does not matter.
    struct Case {
        F filter;
        const char* search;
        std::vector<std::string> shown;
        std::unordered_set<std::string> expand;
    };
    const Case cases[] = {
        {F::all, "", {"caches", "downloads", "mail"}, {}},
        {F::safe, "", {"caches"}, {}},
        {F::review, "", {"downloads"}, {}},
        {F::all, "   \n\t", {"caches", "downloads", "mail"}, {}},
        {F::all, "CACHES", {"caches"}, {}},          // rule name, case ignored: stays whole
        {F::all, " ÉLAN ", {"caches"}, {"caches"}},  // accented item names, trimmed, mixed case
        {F::all, "photos", {"downloads"}, {"downloads"}},
        {F::safe, "photos", {}, {}},
        {F::all, "/h/", {}, {}},  // paths are not searched
        {F::all, "nothing matches", {}, {}},
    };
    for (const auto& c : cases) {
        // In the row that pairs the safe filter with "photos", the only matching item sits in a
        // review finding, so nothing is shown. Every path starts with /h/, so searching paths by
        // mistake would show all three findings.
        const auto result = run(c.filter, c.search);
        EXPECT_EQ(ids(result.findings), c.shown) << c.search;
        EXPECT_EQ(result.expand, c.expand) << c.search;
    }

    const auto whole = run(F::all, "caches");
    // "App caches" contains the search text, so zsh stays although its own name does not match.
    EXPECT_EQ(names(whole.findings[0]), (std::vector<std::string>{"Élan Editor", "zsh", "élan helper"}));
    const auto partial = run(F::all, "élan");
    // Only item names match here, so zsh is dropped and the rest keep their size order.
    EXPECT_EQ(names(partial.findings[0]), (std::vector<std::string>{"Élan Editor", "élan helper"}));
    EXPECT_TRUE(FindingQuery{}.apply({}).findings.empty());
}

// Plain ASCII names are matched without decoding; the answer must be the one case folding gives,
// also for names with letters that fold to ASCII (the Kelvin sign folds to "k").
TEST_F(FindingQueryTest, AsciiAndFoldedNamesMatchAlike) {
    // The last name holds a byte that is not valid UTF-8, and the Kelvin sign is three bytes with
    // no ASCII "k" among them. A plain byte comparison would therefore miss "kiln".
    const std::vector<Finding> mixed{makeFinding(
        "c", "Caches", Safety::safe,
        {makeItem("Bulk-Cache.BIN", 3), makeItem("\u212Ailn", 2), makeItem("other", 1), makeItem("bulk\xff", 1)})};
    FindingQuery query;
    query.search = "bULK";
    // at(0) throws when nothing matched, which fails the test instead of reading past the end.
    EXPECT_EQ(names(query.apply(mixed).findings.at(0)), (std::vector<std::string>{"Bulk-Cache.BIN", "bulk\xff"}));
    query.search = "kiln";
    EXPECT_EQ(names(query.apply(mixed).findings.at(0)), (std::vector<std::string>{"\u212Ailn"}));
    query.search = "-cache.b";
    // pick() reports matching items by their index in the finding, where apply() returns the items
    // themselves. Bulk-Cache.BIN is the largest, so its index is 0.
    EXPECT_EQ(query.pick(mixed).findings.at(0).items, (std::vector<std::size_t>{0}));
}

TEST_F(FindingQueryTest, NameSortIsNumericCaseBlindAndStable) {
    findings = {
        makeFinding("r10", "Rule 10", Safety::safe,
                    {makeItem("b", 9), makeItem("File 10", 8), makeItem("B", 7), makeItem("file 2", 6),
                     makeItem("Éclair", 5), makeItem("b", 4)}),
        makeFinding("r2", "Rule 2", Safety::safe, {makeItem("x", 1)}),
        makeFinding("zeta", "zeta", Safety::safe, {makeItem("x", 1)}),
        makeFinding("eta", "Éta", Safety::safe, {makeItem("x", 1)}),
    };
    const auto result = run(FindingQuery::Filter::all, "", FindingQuery::Sort::name);
    // Digits compare as numbers, so "Rule 2" comes before "Rule 10", and the accent in "Éta" does
    // not push it behind the plain letters.
    EXPECT_EQ(ids(result.findings), (std::vector<std::string>{"eta", "r2", "r10", "zeta"}));
    ASSERT_EQ(result.findings[2].items.size(), 6u);
    // "b", "B" and "b" count as equal and stay in the size order they had, 9, 7 and 4 bytes.
    // "Éclair" sorts as if it began with a plain e, between b and f.
    EXPECT_EQ(names(result.findings[2]), (std::vector<std::string>{"b", "B", "b", "Éclair", "file 2", "File 10"}));
    EXPECT_EQ(result.findings[2].items[0].bytes, 9);  // equal names keep their order
    EXPECT_EQ(result.findings[2].items[2].bytes, 4);

    const auto bySize = run(FindingQuery::Filter::all, "");
    // r10 totals 39 bytes. The other three tie at 1 byte and keep their input order instead of
    // being arranged by ID or name.
    EXPECT_EQ(ids(bySize.findings), (std::vector<std::string>{"r10", "r2", "zeta", "eta"}));
}

TEST_F(FindingQueryTest, NamesThatAreNotUTF8AreSearchedAndSortedAsShown) {
    findings = {makeFinding("r", "Rule", Safety::safe,
                            {makeItem("caf\xe9 2", 3), makeItem("caf\xe9 10", 2), makeItem("\xff\xfe", 1)})};
    // The rule is called "Rule", so "CAF" can match only through the items. The undecodable byte
    // after "caf" must not stop the match, and the item without those letters is left out.
    const auto found = run(FindingQuery::Filter::all, "CAF", FindingQuery::Sort::name);
    ASSERT_EQ(found.findings.size(), 1u);
    EXPECT_EQ(names(found.findings[0]), (std::vector<std::string>{"caf\xe9 2", "caf\xe9 10"}));
    EXPECT_EQ(found.expand, (std::unordered_set<std::string>{"r"}));
}

TEST(RowExplanation, AddsWhatCleaningDoesUnlessSaid) {
    struct Case {
        CleanAction action;
        const char* explanation;
        const char* expected;
    };
    // The phrase that counts as already said depends on the action: "rebuilt" silences the note
    // for deleteRegenerable but not for trash, which looks for a mention of the Trash. Case is
    // ignored. The emptyTrash and none rows come back unchanged.
    const Case cases[] = {
        {CleanAction::deleteRegenerable, "Build output", "Build output \u00B7 rebuilds itself"},
        {CleanAction::deleteRegenerable, "Apps make these again when needed", "Apps make these again when needed"},
        {CleanAction::deleteRegenerable, "Rebuilt on next launch", "Rebuilt on next launch"},
        {CleanAction::deleteRegenerable, "Xcode RE-DOWNLOADS them", "Xcode RE-DOWNLOADS them"},
        {CleanAction::deleteRegenerable, "Re-created by the tool", "Re-created by the tool"},
        {CleanAction::deleteRegenerable, "Syncing brings them back", "Syncing brings them back"},
        {CleanAction::trash, "Old installers", "Old installers \u00B7 goes to Trash"},
        {CleanAction::trash, "Moved to the TRASH first", "Moved to the TRASH first"},
        {CleanAction::trash, "Build output, rebuilt", "Build output, rebuilt \u00B7 goes to Trash"},
        {CleanAction::emptyTrash, "Items in the Trash", "Items in the Trash"},
        {CleanAction::none, "Kept for you", "Kept for you"},
    };
    for (const auto& c : cases) {
        Rule rule;
        rule.action = c.action;
        rule.explanation = c.explanation;
        EXPECT_EQ(rowExplanation(rule), c.expected) << c.explanation;
    }
}

}  // namespace
}  // namespace quillmoor
