// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/path_pattern.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Checks how PathPattern splits a text into segments and flags, refuses malformed text while it is
// being constructed, and compares the segments with a relative path. The first test looks at the
// parsed parts, the next one at the exception and the text it carries, and the remaining two only
// at the answer of matches(). Patterns are built where they are used, so the tests share no state
// and can run in any order.
TEST(PathPattern, ParsesSegmentsAndFlags) {
    using K = PathPattern::Segment::Kind;
    // The trailing "**" turns into the subtree flag and leaves no segment, so three written
    // components give two segments.
    const PathPattern caches("Library/Caches/**");
    EXPECT_TRUE(caches.subtree());
    EXPECT_FALSE(caches.anyDepthPrefix());
    EXPECT_EQ(caches.segments(), (std::vector<PathPattern::Segment>{{K::literal, "Library"}, {K::literal, "Caches"}}));

    const PathPattern logs("Library/Logs/Tool*");
    EXPECT_EQ(logs.segments().back(), (PathPattern::Segment{K::prefix, "Tool"}));
    EXPECT_EQ(PathPattern("Downloads/*.dmg").segments().back(), (PathPattern::Segment{K::suffix, ".dmg"}));
    // One star per component has a meaning, and a leading one is taken first: "*a*" is a suffix
    // test for the plain text "a*". That is why the table below accepts "ba*" and refuses "bab".
    EXPECT_EQ(PathPattern("*a*").segments().front(), (PathPattern::Segment{K::suffix, "a*"}));
    EXPECT_EQ(PathPattern("a*b").segments().front(), (PathPattern::Segment{K::literal, "a*b"}));
    EXPECT_EQ(PathPattern("*").segments().front().kind, K::any);

    const PathPattern all("**");
    EXPECT_TRUE(all.anyDepthPrefix());
    EXPECT_TRUE(all.segments().empty());
}

TEST(PathPattern, RejectsMalformedPatterns) {
    for (const char* text :
         {"", "/Library", "Library//Caches", "Library/", "../x", "a/../b", "a/**/b", "**/a/**", "**/**"}) {
        try {
            PathPattern p(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const PathPattern::InvalidPattern& e) {
            // The whole pattern must come back, not just the faulty component: for "a/../b" that
            // is "a/../b", not "..".
            EXPECT_EQ(e.pattern, text);
        }
    }
    EXPECT_NO_THROW(PathPattern("./a"));
}

TEST(PathPattern, MatchesTable) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    // A star stays inside one component, so "*.log" does not reach "a/x.log". Empty components are
    // skipped in a path ("a//b/" reads as a, b) although a pattern with them is refused.
    const Case cases[] = {
        {"Library/Caches/**", "Library/Caches", true},
        {"Library/Caches/**", "Library/Caches/x", true},
        {"Library/Caches/**", "Library/Caches/x/y", true},
        {"Library/Caches/**", "Library/CachesX", false},
        {"Library/Caches/**", "Library", false},
        {"**/node_modules", "node_modules", true},
        {"**/node_modules", "a/node_modules", true},
        {"**/node_modules", "a/b/node_modules", true},
        {"**/node_modules", "node_modules/x", false},
        {"Downloads/*", "Downloads/x", true},
        {"Downloads/*", "Downloads", false},
        {"Downloads/*", "Downloads/x/y", false},
        {"*.log", "x.log", true},
        {"*.log", "a/x.log", false},
        {"*a*", "ba*", true},
        {"*a*", "bab", false},
        {"**", "", true},
        {"**", "a/b/c", true},
        {"./a", "a", false},
        {"a/b", "a//b/", true},
        {"Library/Logs/Tool*", "Library/Logs/Toolbox", true},
        {"Library/Logs/Tool*", "Library/Logs/tool", false},
        {"Pictures/Screenshot *", "Pictures/Screenshot from 2024.png", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathPattern(c.pattern).matches(std::string_view(c.path)), c.matches) << c.pattern << " vs " << c.path;
    }
}

TEST(PathPattern, ComparesNamesThatAreNotUtf8ByteForByte) {
    const std::string odd = "Downloads/caf\xe9.dmg";  // Latin-1 name, not UTF-8
    EXPECT_TRUE(PathPattern("Downloads/*.dmg").matches(std::string_view(odd)));
    EXPECT_TRUE(PathPattern("Downloads/caf\xe9.dmg").matches(std::string_view(odd)));
    // The same visible letter as two UTF-8 bytes: no conversion or normalisation happens, so it
    // differs from the single byte 0xE9.
    EXPECT_FALSE(PathPattern("Downloads/caf\xc3\xa9.dmg").matches(std::string_view(odd)));
}

}  // namespace
}  // namespace quillmoor
