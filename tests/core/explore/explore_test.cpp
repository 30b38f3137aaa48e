// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/explore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "support/floor_mod.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using Explore::Segment;
using std::nullopt;

// The size is taken as given and never summed from the children, so a test can build folders whose
// children claim less or more than the folder itself.
SizeNode node(std::string path, std::int64_t bytes, std::vector<SizeNode> children = {}) {
    return SizeNode{std::move(path), bytes, std::move(children)};
}

// One input tree and the arcs it must give, in order. Each expected segment lists ring, start,
// end, path, parent, bytes and rank; start and end are fractions of a full turn, and a segment
// without a path is a remainder.
struct LayoutCase {
    const char* name;
    SizeNode tree;
    std::vector<Segment> expected;
};

class ExploreLayout : public ::testing::TestWithParam<LayoutCase> {};

// The sizes are asserted before the loop because it indexes the expected list by the position in
// the result. Angles are compared with a tolerance since they come from divisions; everything else
// must match exactly.
TEST_P(ExploreLayout, MatchesTheExpectedArcs) {
    const auto segments = Explore::layout(GetParam().tree);
    ASSERT_EQ(segments.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& got = segments[i];
        const Segment& want = GetParam().expected[i];
        EXPECT_EQ(got.ring, want.ring) << i;
        EXPECT_NEAR(got.start, want.start, 1e-12) << i;
        EXPECT_NEAR(got.end, want.end, 1e-12) << i;
        EXPECT_EQ(got.path, want.path) << i;
        EXPECT_EQ(got.parent, want.parent) << i;
        EXPECT_EQ(got.bytes, want.bytes) << i;
        EXPECT_EQ(got.rank, want.rank) << i;
    }
}

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

// In ringOneSharesOfTheWhole the two 2-byte files are below 1/360 of 1000, so they merge into one
// arc of 4 bytes. Under /r/a it spans 0.25 to 0.254; the folder's other 246 bytes get no arc,
// unlike uncovered bytes in ring 0. Under /r/b it would run from 0.999 to 1.003, so it is clipped
// at 1.0 but still reports 4 bytes. A ring-0 remainder may be smaller than the minimum, as the 999
// bytes in minFractionBoundary show, and an empty node still gives a full circle that counts as 1
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExploreLayout,
    ::testing::Values(LayoutCase{"coveredExactly",
                                 node("/r", 100, {node("/r/a", 60), node("/r/b", 40)}),
                                 {{0, 0, 0.6, "/r/a", nullopt, 60, 0}, {0, 0.6, 1.0, "/r/b", nullopt, 40, 1}}},
                      LayoutCase{"uncoveredBytesMakeARemainder",
                                 node("/r", 1000, {node("/r/a", 600)}),
                                 {{0, 0, 0.6, "/r/a", nullopt, 600, 0}, {0, 0.6, 1.0, nullopt, nullopt, 400, 1}}},
                      // 1/360 of 360,000 is 1,000: exactly that gets an arc, one byte less joins the remainder.
                      LayoutCase{"minFractionBoundary",
                                 node("/r", 360'000, {node("/r/a", 358'001), node("/r/b", 1'000), node("/r/c", 999)}),
                                 {{0, 0, 358'001 / 360'000.0, "/r/a", nullopt, 358'001, 0},
                                  {0, 358'001 / 360'000.0, 359'001 / 360'000.0, "/r/b", nullopt, 1'000, 1},
                                  {0, 359'001 / 360'000.0, 1.0, nullopt, nullopt, 999, 2}}},
                      LayoutCase{"emptyNode", node("/r", 0), {{0, 0, 1.0, nullopt, nullopt, 1, 0}}},
                      // Grandchildren are shares of the whole node; the ring-1 remainder stops at its parent's end.
                      LayoutCase{"ringOneSharesOfTheWhole",
                                 node("/r", 1000,
                                      {node("/r/a", 500, {node("/r/a/x", 250), node("/r/a/y", 2), node("/r/a/z", 2)}),
                                       node("/r/b", 500, {node("/r/b/x", 499), node("/r/b/y", 2), node("/r/b/z", 2)})}),
                                 {{0, 0, 0.5, "/r/a", nullopt, 500, 0},
                                  {0, 0.5, 1.0, "/r/b", nullopt, 500, 1},
                                  {1, 0, 0.25, "/r/a/x", "/r/a", 250, 0},
                                  {1, 0.25, 0.254, nullopt, "/r/a", 4, 1},
                                  {1, 0.5, 0.999, "/r/b/x", "/r/b", 499, 0},
                                  {1, 0.999, 1.0, nullopt, "/r/b", 4, 1}}},
                      // Sizes read back from a cache are not trusted: negatives count as 0, sums saturate.
                      // Children claiming more than their folder: named arcs run on, a remainder has no room left.
                      LayoutCase{"childrenBeyondTheirFolder",
                                 node("/r", 1000,
                                      {node("/r/a", 100, {node("/r/a/x", 300), node("/r/a/y", 2), node("/r/a/z", 2)}),
                                       node("/r/b", 900)}),
                                 {{0, 0, 0.1, "/r/a", nullopt, 100, 0},
                                  {0, 0.1, 1.0, "/r/b", nullopt, 900, 1},
                                  {1, 0, 0.3, "/r/a/x", "/r/a", 300, 0}}},
                      LayoutCase{"untrustedSizes",
                                 node("/r", -5, {node("/r/a", max64), node("/r/b", max64), node("/r/c", -7)}),
                                 {{0, 0, 1.0, "/r/a", nullopt, max64, 0}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Checks properties of the result instead of exact arcs: fractions stay in range, ring 0 has no
// gaps, and the number of named arcs is limited however many nodes go in.
TEST(ExploreLayout, ABigTreeStaysBoundedAndInsideTheCircle) {
    // 100,000 nodes: 100 children of 999 grandchildren each, three of them large.
    SizeNode root = node("/r", 0);
    std::int64_t total = 0;
    for (int i = 0; i < 100; ++i) {
        SizeNode child = node("/r/" + std::to_string(i), 0);
        for (int j = 0; j < 999; ++j) {
            // The three large files of each child are about 50 MB out of a total near 15 GB,
            // roughly 1/300, so they pass the 1/360 minimum. The others get 1 to 1000 bytes from a
            // fixed formula, which varies the sizes but repeats exactly on each run.
            const std::int64_t bytes = j < 3 ? 50'000'000 + j : 1 + (i * 7919 + j * 104729) % 1000;
            child.children.push_back(node(child.path + "/" + std::to_string(j), bytes));
            child.bytes += bytes;
        }
        // The child's size must be complete and added here, before the child is moved into the
        // root.
        total += child.bytes;
        root.children.push_back(std::move(child));
    }
    root.bytes = total;
    const auto segments = Explore::layout(root);
    // Counts named arcs per ring, with the ring number as index; remainders have no path and are
    // left out.
    int named[2] = {0, 0};
    double ringZeroEnd = 0;
    for (const auto& s : segments) {
        EXPECT_GE(s.start, 0.0);
        EXPECT_LE(s.end, 1.0 + 1e-9);
        EXPECT_LE(s.start, s.end);
        if (s.path) ++named[s.ring];
        if (s.ring == 0) {
            // Each ring-0 arc must start where the one before it ended. Together with the check
            // after the loop that the last one ends at 1, this proves the ring is closed.
            EXPECT_NEAR(s.start, ringZeroEnd, 1e-12);
            ringZeroEnd = s.end;
        }
    }
    EXPECT_NEAR(ringZeroEnd, 1.0, 1e-9);
    // A named arc takes at least 1/360 of the turn, so a ring whose arcs do not overlap can hold
    // at most 360 of them. The last check makes sure the limit is not met by dropping ring 1
    // altogether.
    EXPECT_LE(named[0], 360);
    EXPECT_LE(named[1], 360);
    EXPECT_GT(named[1], 0);
}

// Hit testing turns a point into a radius and an angle: the radius chooses the centre, a ring or
// nothing, and the angle chooses the arc within that ring. The number in a segment hit is the
// index into the list passed in.
TEST(ExploreHit, RingsBordersAndAngles) {
    const std::vector<Segment> segments{{0, 0, 0.5, "/a", nullopt, 1, 0},
                                        {0, 0.5, 1.0, "/b", nullopt, 1, 1},
                                        {1, 0, 0.25, "/a/x", "/a", 1, 0},
                                        {1, 0.25, 0.5, "/a/y", "/a", 1, 1}};
    // Converts a radius and a fraction of a turn to x and y. The y axis points down, hence the
    // minus before the cosine: turn 0 gives (0, -r), straight up, and turn 0.25 gives (r, 0), to
    // the right.
    const auto at = [&](double r, double turn) {
        const double angle = 2 * std::numbers::pi * turn;
        return Explore::hit(segments, r * std::sin(angle), -r * std::cos(angle));
    };
    struct Case {
        double r;
        double turn;
        std::optional<Explore::Hit> expected;
    };
    // The radii close in on each border from both sides. At turn 0.6, 0.7049 is still ring 0,
    // while 0.705 already belongs to ring 1, so a border radius goes to the outer ring. The outer
    // edge lies between 0.96 and 0.97. Angles follow the same half-open rule: turn 0.5 hits the
    // arc that starts there, not the one that ends there.
    const Case cases[] = {
        {0.0, 0.0, Explore::Hit::centre()},
        {0.38, 0.1, Explore::Hit::centre()},
        {0.40, 0.1, Explore::Hit::segment(0)},
        {0.70, 0.6, Explore::Hit::segment(1)},
        {0.7049, 0.6, Explore::Hit::segment(1)},
        {0.705, 0.1, Explore::Hit::segment(2)},
        {0.71, 0.3, Explore::Hit::segment(3)},
        {0.96, 0.1, Explore::Hit::segment(2)},
        {0.97, 0.1, nullopt},
        {0.8, 0.75, nullopt},  // no ring-1 arc there
        {0.5, 0.0, Explore::Hit::segment(0)},
        {0.5, 0.5, Explore::Hit::segment(1)},
        {0.8, 0.25, Explore::Hit::segment(3)},  // exactly at an end belongs to the next arc
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.r, c.turn), c.expected) << "r " << c.r << " turn " << c.turn;
    // Straight up is 0, right a quarter, down a half, left three quarters.
    const std::vector<Segment> quarters{{0, 0, 0.25, "/n", nullopt, 1, 0},
                                        {0, 0.25, 0.5, "/e", nullopt, 1, 1},
                                        {0, 0.5, 0.75, "/s", nullopt, 1, 2},
                                        {0, 0.75, 1.0, "/w", nullopt, 1, 3}};
    EXPECT_EQ(Explore::hit(quarters, 0, -0.5), Explore::Hit::segment(0));
    EXPECT_EQ(Explore::hit(quarters, 0.5, 0), Explore::Hit::segment(1));
    EXPECT_EQ(Explore::hit(quarters, 0, 0.5), Explore::Hit::segment(2));
    EXPECT_EQ(Explore::hit(quarters, -0.5, 0), Explore::Hit::segment(3));
    // The radius lies within ring 0, but without arcs there is nothing to hit.
    EXPECT_EQ(Explore::hit({}, 0.5, 0), nullopt);
}

// Indices are handed out in list order, and a path that already has one keeps it, so a folder does
// not change colour when others come or go.
TEST(ExploreHues, NewPathsTakeTheLowestFreeIndexAndKeepIt) {
    std::map<std::string, int> hues = Explore::assignHues({"/a", "/b", "/c", "/d", "/e", "/f", "/g"}, {}, 6);
    // Seven paths compete for six indices, so the last one goes without. Size and contains are
    // checked first because operator[] on a map inserts a missing key with the value 0.
    EXPECT_EQ(hues.size(), 6u);
    EXPECT_FALSE(hues.contains("/g"));
    EXPECT_EQ(hues["/a"], 0);
    EXPECT_EQ(hues["/f"], 5);
    hues.erase("/b");
    // Erasing /b freed index 1. /g is listed before /a and still gets 1, not 0, because the
    // indices already held are respected before new ones are given out.
    hues = Explore::assignHues({"/g", "/a"}, hues, 6);
    EXPECT_EQ(hues["/g"], 1);
    EXPECT_EQ(hues["/a"], 0);
    // With a count of zero or less there is no index to give, and the result is empty.
    EXPECT_EQ(Explore::assignHues({"/x"}, {}, 0), (std::map<std::string, int>{}));
    EXPECT_EQ(Explore::assignHues({"/x"}, {}, -3), (std::map<std::string, int>{}));

    // A path takes the hue of its nearest listed ancestor or of itself: /h/docs/z gets 2 from
    // /h/docs although /h matches as well. Matching goes by whole path components, so /hx does not
    // inherit from /h.
    const std::map<std::string, int> map{{"/h", 1}, {"/h/docs", 2}};
    EXPECT_EQ(Explore::hue("/h", map), 1);
    EXPECT_EQ(Explore::hue("/h/x/y", map), 1);
    EXPECT_EQ(Explore::hue("/h/docs/z", map), 2);
    EXPECT_EQ(Explore::hue("/hx", map), nullopt);
}

TEST(ExploreNote, LibraryHiddenAndRuleNames) {
    // Builds a rule with just the fields the note depends on. The filter is set on request, since
    // a filtered rule must not lend its name to a folder.
    const auto rule = [](std::string name, std::vector<std::string> patterns, bool filtered = false) {
        Rule r;
        r.name = std::move(name);
        r.patterns = std::move(patterns);
        if (filtered) r.filter = RuleFilter::olderThan(30);
        return r;
    };
    // The patterns are relative to the home folder. Two rules lie under .gradle with different
    // names, one lies under .npm, and the only one under .cache has a filter.
    const std::vector<Rule> rules{rule("npm cache", {".npm/_cacache/*"}), rule("Gradle", {".gradle/caches/*"}),
                                  rule("Gradle wrappers", {".gradle/wrapper/dists/*"}),
                                  rule("Old logs", {".cache/logs/*"}, true)};
    const std::string home = "/home/u";
    struct Case {
        const char* path;
        std::optional<std::string> note;
    };
    // A rule name is added only if it is unambiguous: .npm has one matching name, .gradle has two
    // and falls back to plain "hidden". Library is matched without regard to case or a trailing
    // slash, and only directly in the home folder. /home/ux begins with the same characters as the
    // home path but is a different folder, so it gets no note.
    const Case cases[] = {
        {"/home/u/Library", "app data"},
        {"/home/u/library/", "app data"},
        {"/home/u/Library/Caches", nullopt},
        {"/home/u/.npm", "hidden \u00B7 npm cache"},
        {"/home/u/.npm/_cacache", nullopt},  // only an item whose own name is hidden
        {"/home/u/.gradle", "hidden"},       // two rules of different names
        {"/home/u/.cache", "hidden"},        // a rule with a filter never counts
        {"/home/u/.ssh", "hidden"},
        {"/home/u/Documents", nullopt},
        {"/home/u", nullopt},
        {"/home/ux/.npm", nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Explore::note(c.path, home, rules), c.note) << c.path;

    // Unlike the note, this looks at each component below home, so c counts as hidden because of
    // its parent .b. A dot inside a name does not count, and neither does a dot folder in a path
    // outside home.
    EXPECT_TRUE(Explore::isHidden("/home/u/a/.b/c", home));
    EXPECT_FALSE(Explore::isHidden("/home/u/a/b.c", home));
    EXPECT_FALSE(Explore::isHidden("/home/.u/a", home));
}

// Resolving walks from the root towards the target and reports the node reached, the chain of
// paths to it and how many levels below it are still known.
TEST(ExploreResolve, WalksThroughLoadedSubtreesAndCountsKnownLevels) {
    const SizeNode root =
        node("/h", 10, {node("/h/a", 5, {node("/h/a/b", 3, {node("/h/a/b/c", 1)})}), node("/h/ab", 5)});
    const std::map<std::string, SizeNode> none;
    // The root is known 6 levels deep and the target is 3 steps down, so 3 levels remain.
    auto r = Explore::resolve("/h/a/b/c", root, 6, none);
    EXPECT_EQ(r.node->path, "/h/a/b/c");
    EXPECT_EQ(r.known, 3);
    EXPECT_EQ(r.chain, (std::vector<std::string>{"/h", "/h/a", "/h/a/b", "/h/a/b/c"}));

    // A deeper target than the tree holds stops at the deepest node reached.
    r = Explore::resolve("/h/a/b/c/d/e", root, 1, none);
    EXPECT_EQ(r.node->path, "/h/a/b/c");
    // The root is known 1 level deep and the walk went 3 steps, which gives 1 - 3 = -2; the count
    // is not held at zero.
    EXPECT_EQ(r.known, -2);

    // The loaded subtree takes the place of the tree's own node at /h/a/b, which has no child
    // named new. The level count starts again at 6 there, and one more step leaves 5.
    const std::map<std::string, SizeNode> loaded{{"/h/a/b", node("/h/a/b", 3, {node("/h/a/b/new", 3)})}};
    r = Explore::resolve("/h/a/b/new", root, 6, loaded);
    EXPECT_EQ(r.node->path, "/h/a/b/new");
    EXPECT_EQ(r.known, 5);
    EXPECT_EQ(r.chain.back(), "/h/a/b/new");

    // /h/a and /h/ab are both prefixes of this text but neither is a parent folder of it, so the
    // walk stays at the root.
    r = Explore::resolve("/h/abc", root, 6, none);
    EXPECT_EQ(r.node->path, "/h");
    EXPECT_EQ(r.chain, std::vector<std::string>{"/h"});
}

// The result is sorted. Being inside another path means lying below it by whole components, so /ab
// is not inside /a.
TEST(ExploreOutermost, KeepsOnlyPathsNotInsideAnother) {
    EXPECT_EQ(Explore::outermost({"/a/b", "/a", "/ab"}), (std::vector<std::string>{"/a", "/ab"}));
    // A space sorts before a slash, so in plain text order "/a b" stands between /a and /a/b.
    // Comparing each path only with its direct predecessor would therefore keep /a/b. Equal paths
    // are not inside each other, and both copies stay.
    EXPECT_EQ(Explore::outermost({"/a b", "/a/b", "/a", "/a"}), (std::vector<std::string>{"/a", "/a", "/a b"}));
    EXPECT_EQ(Explore::outermost({}), std::vector<std::string>{});
}

// Trimming copies a tree down to a number of levels, subtracts removed items from each folder
// above them and sorts the children again by what is left.
TEST(ExploreTrimmed, RemovesItemsAndCutsLevels) {
    const SizeNode tree = node("/h", 100,
                               {node("/h/a", 30, {node("/h/a/x", 20, {node("/h/a/x/deep", 20)}), node("/h/a/y", 10)}),
                                node("/h/b", 30), node("/h/c", 40)});
    const std::map<std::string, std::int64_t> removed{{"/h/a/x", 20}, {"/h/c", 40}, {"/h/bogus", -9}};
    const SizeNode cut = trimmed(tree, 2, removed);
    // 100 - 20 - 40 = 40. The entry with -9 bytes changes nothing; subtracting it would have given
    // 49.
    EXPECT_EQ(cut.bytes, 40);
    ASSERT_EQ(cut.children.size(), 2u);
    EXPECT_EQ(cut.children[0].path, "/h/b");  // 30 > 10 after the removal below /h/a
    EXPECT_EQ(cut.children[1].path, "/h/a");
    EXPECT_EQ(cut.children[1].bytes, 10);
    ASSERT_EQ(cut.children[1].children.size(), 1u);
    EXPECT_TRUE(cut.children[1].children[0].children.empty());

    // Cutting at level 0 drops the children but must still subtract what was removed below them.
    const SizeNode bare = trimmed(tree, 0, removed);
    EXPECT_TRUE(bare.children.empty());
    EXPECT_EQ(bare.bytes, 40);
    // Removed bytes beyond the node's own never make it negative; equal sizes sort by path.
    const SizeNode even = trimmed(node("/h", 5, {node("/h/b", 1), node("/h/a", 1)}), 1, {{"/h/zz", 50}});
    EXPECT_EQ(even.bytes, 0);
    EXPECT_EQ(even.children[0].path, "/h/a");
}

// The cut reads the same two levels `trimmed` copies: the same bytes, order and arcs.
TEST(ExploreCut, GivesTheArcsAndChildrenOfTheTrimmedCopy) {
    std::vector<SizeNode> many;  // 400 small items: only the remainder holds them
    for (int i = 0; i < 400; ++i) many.push_back(node("/h/m/i" + std::to_string(i), 1));
    // The children claim 1202 bytes in a folder of 1000, are not sorted, and include a negative
    // size and a repeated path, so both ways of reading the tree must treat awkward input alike.
    const SizeNode tree =
        node("/h", 1000,
             {node("/h/a", 300, {node("/h/a/x", 200, {node("/h/a/x/deep", 200)}), node("/h/a/y", 100)}),
              node("/h/b", -5, {node("/h/b/neg", -1)}), node("/h/m", 400, std::move(many)), node("/h/c", 250),
              node("/h/tiny", 2, {node("/h/tiny/t", 2)}), node("/h/c", 250)});
    // In the second case /h/a falls from 300 to 100 and /h/m from 400 to 399, so /h/a moves behind
    // both entries of /h/c.
    const struct {
        const char* name;
        std::map<std::string, std::int64_t> removed;
    } cases[] = {
        {"nothing removed (unsorted, a negative size, a path listed twice)", {}},
        {"a removal reorders", {{"/h/a/x", 200}, {"/h/m/i3", 1}}},
        {"a child removed, and removals outside the node", {{"/h/c", 250}, {"/elsewhere", 5}, {"/h", 7}}},
    };
    // The copy is cut at two levels because the layout draws two rings. Segments are compared
    // exactly here, without a tolerance: both routes must do the same arithmetic.
    for (const auto& c : cases) {
        const SizeNode copy = trimmed(tree, 2, c.removed);
        const Explore::Cut cut = Explore::cut(tree, c.removed);
        EXPECT_EQ(Explore::layout(cut), Explore::layout(copy)) << c.name;
        EXPECT_EQ(cut.root.bytes, copy.bytes) << c.name;
        ASSERT_EQ(cut.children.size(), copy.children.size()) << c.name;
        for (std::size_t i = 0; i < copy.children.size(); ++i) {
            EXPECT_EQ(cut.children[i].item.node->path, copy.children[i].path) << c.name << " " << i;
            EXPECT_EQ(cut.children[i].item.bytes, copy.children[i].bytes) << c.name << " " << i;
        }
    }
    // Only a child large enough for an arc has its children read.
    const Explore::Cut cut = Explore::cut(tree, {});
    // /h/tiny has 2 bytes, below 1/360 of the folder (about 2.8 of 1000), so its own child is not
    // read and its count stays 0.
    for (const auto& child : cut.children) {
        if (child.item.node->path == "/h/tiny") {
            EXPECT_EQ(child.count, 0u);
        }
    }
    // The temporary node lives until the end of the whole expression, so the cut can still refer
    // to it while the layout runs.
    EXPECT_EQ(Explore::layout(Explore::cut(node("/h", 0), {})), Explore::layout(node("/h", 0)));
}

// A folder's own large files are rows and arcs of their own; only what the scan does not know
// (smaller files, folders under the size tree's threshold) is left to the remainder.
TEST(ExploreLooseFiles, LargeFilesDirectlyInTheFolderStandBesideItsFolders) {
    constexpr std::int64_t gb = 1'000'000'000;
    const auto big = [](std::string path, std::int64_t bytes) { return BigFile{std::move(path), bytes, {}, {}}; };
    std::vector<SizeNode> small;  // 50 folders of 1 MB, and 10 MB of files the scan does not list
    for (int i = 0; i < 50; ++i) small.push_back(node("/h/V/s" + std::to_string(i), 1'000'000));
    // The size of each folder already includes its loose files. An empty list of rows stands for
    // the 50 small folders, which are then checked by number only.
    const struct {
        const char* name;
        SizeNode folder;
        std::vector<BigFile> top;
        std::map<std::string, std::int64_t> removed;
        std::vector<std::string> rows;  // the children, in order
        std::int64_t rest;              // what no row holds
        int fileArcs;
    } cases[] = {
        {"one big file, nothing else",
         node("/h/V", 1'360'000'000),
         {big("/h/V/film.mkv", 1'360'000'000)},
         {},
         {"/h/V/film.mkv"},
         0,
         1},
        {"many small folders, no large file", node("/h/V", 60'000'000, small), {}, {}, {}, 10'000'000, 0},
        {"mixed: files beside folders, deeper and elsewhere left out, a moved file gone",
         node("/h/V", 3 * gb + 205'000'000, {node("/h/V/Clips", gb, {node("/h/V/Clips/c", gb)})}),
         {big("/h/V/a.mkv", gb), big("/h/V/Clips/c/deep.mkv", 400'000'000), big("/h/Vx/other.mkv", gb),
          big("/h/V/b.mkv", gb), big("/h/V/gone.iso", 200'000'000)},
         {{"/h/V/gone.iso", 200'000'000}},
         {"/h/V/Clips", "/h/V/a.mkv", "/h/V/b.mkv"},
         5'000'000,
         2},
    };
    for (const auto& c : cases) {
        // Only files directly in the folder and not removed are picked. In the mixed case deep.mkv
        // lies further down, other.mkv belongs to /h/Vx, which merely shares the first letters,
        // and gone.iso was removed.
        const auto files = Explore::looseFiles(c.top, c.folder.path, c.removed);
        Explore::Cut cut = Explore::cut(c.folder, c.removed);
        // The files join a finished cut as further children, and the folder's total does not grow,
        // since it counted them from the start.
        Explore::addFiles(cut, files);
        std::vector<std::string> rows;
        std::int64_t sum = 0;
        for (const auto& child : cut.children) {
            rows.push_back(child.item.node->path);
            sum += child.item.bytes;
        }
        if (c.rows.empty()) {
            EXPECT_EQ(rows.size(), small.size()) << c.name;
        } else {
            EXPECT_EQ(rows, c.rows) << c.name;
        }
        // In the mixed case 3,205 MB less the removed 200 MB leaves 3,005 MB; the three rows of 1
        // GB hold 3,000, and 5 MB remain for the remainder.
        EXPECT_EQ(cut.root.bytes - sum, c.rest) << c.name;
        int fileArcs = 0;
        // Just the .mkv files can be loose files with an arc here, so the ending tells file arcs
        // from folder arcs in ring 0.
        for (const auto& s : Explore::layout(cut))
            if (s.ring == 0 && s.path && s.path->ends_with(".mkv")) ++fileArcs;
        EXPECT_EQ(fileArcs, c.fileArcs) << c.name;
    }
}

// Equal sizes sort by name with numbers in order, as a file manager lists them.
TEST(ExploreCut, EqualSizesInNaturalOrder) {
    // Plain text order would give 02b, 1, 10, 2. Here digits compare as numbers: 02 equals 2, and
    // the b after it then puts 02b behind 2 and ahead of 10.
    const SizeNode tree = node(
        "/h", 40, {node("/h/proj0-10", 10), node("/h/proj0-2", 10), node("/h/proj0-1", 10), node("/h/proj0-02b", 10)});
    std::vector<std::string> order;
    // The loop binds to a member of the temporary cut, which keeps the whole cut alive until the
    // loop ends.
    for (const auto& child : Explore::cut(tree, {}).children) order.push_back(child.item.node->path);
    EXPECT_EQ(order, (std::vector<std::string>{"/h/proj0-1", "/h/proj0-2", "/h/proj0-02b", "/h/proj0-10"}));
    // The trimmed copy must sort by the same rule, or rows and arcs from the two routes would
    // differ in order.
    std::vector<std::string> copied;
    for (const auto& child : trimmed(tree, 1, {}).children) copied.push_back(child.path);
    EXPECT_EQ(copied, order);
}

// The roots are the real folders of the base list, followed by the visible folders inside the
// users folder in sorted order, without the excluded one.
TEST(ExploreWholeDisk, BaseFoldersThenUsersExceptExcludedAndNonFolders) {
    test::TempDir dir;
    const std::string base1 = dir.mkdir("opt");
    dir.write("file", "x");
    std::filesystem::create_directory_symlink(base1, dir / "link");
    const std::string users = dir.mkdir("home");
    dir.mkdir("home/zed");
    dir.mkdir("home/amy");
    dir.mkdir("home/.hidden");
    dir.mkdir("home/me");
    dir.write("home/notes.txt", "x");
    // The link leads to a real folder that is also listed itself, so following it would count that
    // folder twice. The plain file and the missing path are dropped without an error, as are
    // .hidden and notes.txt under the users folder.
    const auto roots =
        Explore::wholeDiskRoots({dir / "link", base1, dir / "file", dir / "missing"}, users, users + "/me");
    EXPECT_EQ(roots, (std::vector<std::string>{base1, users + "/amy", users + "/zed"}));
    // A users folder that does not exist adds nothing, and the base folders are still returned.
    EXPECT_EQ(Explore::wholeDiskRoots({base1}, dir / "missing", ""), std::vector<std::string>{base1});
    // No entry of the built-in list may lie inside another, or its contents would be counted
    // twice.
    EXPECT_EQ(Explore::outermost(Explore::wholeDiskBase).size(), Explore::wholeDiskBase.size());
}

// The plain remainder takes the sign of the dividend, so -7 % 6 is -1; the wrapped result is 5,
// which is a valid index. A divisor of zero or less gives 0 instead of dividing.
TEST(FloorMod, WrapsNegativeIndices) {
    const int cases[][3] = {{0, 6, 0},  {5, 6, 5},  {6, 6, 0}, {7, 6, 1}, {-1, 6, 5},
                            {-6, 6, 0}, {-7, 6, 5}, {3, 0, 0}, {3, -2, 0}};
    for (const auto& c : cases) EXPECT_EQ(floorMod(c[0], c[1]), c[2]) << c[0] << " mod " << c[1];
    // The smallest value has no positive counterpart, so the wrap must work without negating it.
    // It is a multiple of 8, hence 0.
    EXPECT_EQ(floorMod<std::int64_t>(std::numeric_limits<std::int64_t>::min(), 8), 0);
    static_assert(floorMod(-9, 8) == 7);
}

}  // namespace
}  // namespace quillmoor
