// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rule_matcher.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quillmoor {
namespace {

// Checks which rule a RuleMatcher picks for a path, when it asks the filter callback, and which
// folders it reports as worth descending into. makeRule fills in just enough of a rule for
// matching, and matchID reduces the result to an id. Book order decides throughout: a rule that is
// skipped because of its file type limit, an exclude or its filter hands the path to the rules
// after it.
Rule makeRule(std::string id, std::vector<std::string> patterns, std::vector<std::string> excludes = {}) {
    Rule r;
    r.id = std::move(id);
    r.name = r.id;
    r.safety = Safety::review;
    r.action = CleanAction::trash;
    r.patterns = std::move(patterns);
    r.excludes = std::move(excludes);
    return r;
}

// A null result becomes "", so "no rule" can be compared like an id. The relative path is what the
// patterns see; the one under /home/u/ is handed to the filter callback.
std::string matchID(const RuleMatcher& m, std::string_view rel, bool isDirectory = false) {
    const Rule* r = m.match(rel, "/home/u/" + std::string(rel), isDirectory);
    return r ? r->id : "";
}

TEST(RuleMatcher, FirstRuleInBookOrderWins) {
    // No rule here has a filter, so the callback can stay empty.
    const RuleMatcher m({makeRule("first", {"a/*"}), makeRule("second", {"a/b", "**/b"})}, {});
    EXPECT_EQ(matchID(m, "a/b"), "first");
    EXPECT_EQ(matchID(m, "x/b"), "second");
    EXPECT_EQ(matchID(m, "x/c"), "");
    EXPECT_EQ(matchID(m, ""), "");
}

TEST(RuleMatcher, SkippedRulesLeaveThePathToLaterOnes) {
    Rule filesOnly = makeRule("files", {"a/*"});
    filesOnly.filesOnly = true;
    Rule excluded = makeRule("excluded", {"a/*"}, {"a/keep"});
    Rule filtered = makeRule("filtered", {"a/*"});
    filtered.filter = RuleFilter::olderThan(30);
    std::atomic<int> checks = 0;
    std::string checkedPath;
    // Each of the first three rules can drop out for its own reason: the path is a folder, it is
    // excluded, or the filter refuses it. The fallback shows that the search goes on afterwards.
    const RuleMatcher m({filesOnly, excluded, filtered, makeRule("fallback", {"a/**"})},
                        [&](const RuleFilter& f, const std::string& path) {
                            ++checks;
                            checkedPath = path;
                            EXPECT_EQ(f, RuleFilter::olderThan(30));
                            return path.ends_with("old");
                        });
    EXPECT_EQ(matchID(m, "a/x"), "files");
    // As a folder the path passes over "files" and is taken by "excluded", so "filtered" is not
    // reached and the count stays 0.
    EXPECT_EQ(matchID(m, "a/x", true), "excluded");
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(matchID(m, "a/keep", true), "fallback");  // excluded, then the filter says no
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(checkedPath, "/home/u/a/keep");
    // The filter would accept this path, but the earlier rule claims it first and the callback is
    // not asked.
    EXPECT_EQ(matchID(m, "a/old", true), "excluded");
    EXPECT_EQ(matchID(m, "b/old", true), "");
    EXPECT_EQ(checks, 1);  // never called when no pattern matches or an exclude does
}

TEST(RuleMatcher, FilterCheckDecidesOnlyAfterPatternsAndExcludes) {
    Rule filtered = makeRule("filtered", {"a/*"}, {"a/skip"});
    filtered.filter = RuleFilter::uninstalledApp();
    int checks = 0;
    const RuleMatcher m({filtered, makeRule("next", {"a/*"})}, [&](const RuleFilter&, const std::string& path) {
        ++checks;
        return path.ends_with("/gone");
    });
    EXPECT_EQ(matchID(m, "a/gone"), "filtered");
    EXPECT_EQ(matchID(m, "a/here"), "next");
    EXPECT_EQ(matchID(m, "a/skip"), "next");
    // One call for "a/gone" and one for "a/here"; "a/skip" is stopped by the exclude before the
    // filter is asked.
    EXPECT_EQ(checks, 2);
}

TEST(RuleMatcher, MayMatchBelowTable) {
    struct Case {
        std::vector<std::string> patterns;
        const char* folder;
        bool expected;
    };
    const Case cases[] = {
        {{"a/b/c"}, "a", true},
        {{"x/y"}, "a", false},
        {{"a"}, "a", true},
        {{"a"}, "a/b", false},
        {{"**/node_modules"}, "q", true},
        {{"Library/Caches/**"}, "x/y/z", true},
        {{"*/b"}, "anything", true},
        {{"a/*"}, "a/b/c", false},
        {{"x/y", "a/b"}, "a/b", true},
    };
    for (const auto& c : cases) {
        const RuleMatcher m({makeRule("r", c.patterns)}, {});
        EXPECT_EQ(m.mayMatchBelow(c.folder), c.expected) << c.patterns.front() << " below " << c.folder;
    }
}

TEST(RuleMatcher, MalformedExcludeOfALaterRuleFailsTheBuild) {
    try {
        // The bad exclude sits in the second rule, so patterns and excludes of the whole book are
        // parsed in the constructor and not at the first match.
        RuleMatcher m({makeRule("good", {"a"}), makeRule("bad", {"b"}, {"b//c"})}, {});
        FAIL() << "built a matcher";
    } catch (const PathPattern::InvalidPattern& e) {
        EXPECT_EQ(e.pattern, "b//c");
    }
}

TEST(RuleMatcher, DeepPathsBeyondTheInlineBufferStillMatch) {
    std::string deep;
    // Gives d0/d1/.../d99/node_modules, a path of 101 components.
    for (int i = 0; i < 100; ++i) deep += "d" + std::to_string(i) + "/";
    deep += "node_modules";
    const RuleMatcher m({makeRule("deps", {"**/node_modules"}), makeRule("top", {"d0/d1/**"})}, {});
    EXPECT_EQ(matchID(m, deep), "deps");
    // With "/x" appended the last component is no longer node_modules, so "deps" fails and the
    // subtree rule takes the path.
    EXPECT_EQ(matchID(m, deep + "/x"), "top");
}

}  // namespace
}  // namespace quillmoor
