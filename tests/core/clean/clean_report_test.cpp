// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/clean_report.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillmoor {
namespace {

// Pins down the wording of cleaning messages and the arithmetic behind them: how progress and
// report figures become text, how they combine, and how they behave at the ends of the 64-bit
// range. The tests pass in this formatter, which wraps the raw number in angle brackets, so an
// expected string shows exactly which figure was used, free of units or rounding. Each test builds
// its own values, so their order doesn't matter.
std::string fmt(std::int64_t bytes) {
    std::string text = "<";
    text += std::to_string(bytes);
    text += '>';
    return text;
}

TEST(CleanCopyTest, SummaryAndProgressTexts) {
    EXPECT_EQ(CleanCopy::summary(0, 0, fmt), "Freed <0>");
    EXPECT_EQ(CleanCopy::summary(0, 5, fmt), "Moved <5> to the Trash \u00b7 Empty Trash to free it");
    EXPECT_EQ(CleanCopy::summary(1, 5, fmt), "Freed <1> \u00b7 <5> moved to Trash");

    // With a total of one, the "x of y" counter is left out.
    EXPECT_EQ(CleanCopy::progress(CleanProgress(1), fmt), "<0> freed");
    CleanProgress p(3);
    p.done = 1;
    EXPECT_EQ(CleanCopy::progress(p, fmt), "<0> freed \u00b7 1 of 3");
    p.bytesCleaned = 100;
    EXPECT_EQ(CleanCopy::progress(p, fmt), "<100> to Trash \u00b7 1 of 3");
    // bytesCleaned includes bytesRemoved, so the Trash share is the difference: 100 - 40 = 60.
    p.bytesRemoved = 40;
    EXPECT_EQ(CleanCopy::progress(p, fmt), "<40> freed \u00b7 <60> to Trash \u00b7 1 of 3");

    CleanReport report;
    report.trashedBytes = 3;
    report.deletedBytes = 4;
    EXPECT_EQ(CleanCopy::notificationTitle(report, fmt), "Quillmoor cleaned <7>");
}

// Progress sums and differences hold at the ends of the 64-bit range instead of wrapping.
TEST(CleanCopyTest, ProgressSumsSaturate) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    CleanProgress p(2);
    // One below the limit, so adding 10 would overflow; both sums must stop at the maximum.
    p.bytesCleaned = most - 1;
    p.bytesRemoved = most - 1;
    CleanProgress delta;
    delta.done = 1;
    delta.bytesCleaned = 10;
    delta.bytesRemoved = 10;
    const CleanProgress sum = p.after(delta, 2);
    EXPECT_EQ(sum.bytesCleaned, most);
    EXPECT_EQ(sum.bytesRemoved, most);
    p.bytesCleaned = most;
    p.bytesRemoved = -10;  // nonsense from a broken run: the difference holds, it does not wrap
    EXPECT_EQ(CleanCopy::progress(p, fmt), "<" + std::to_string(most) + "> to Trash \u00b7 0 of 2");
}

TEST(CleanCopyTest, DisplayNameAndDerivedBytes) {
    FindingItem item;
    item.path = "/home/u/Projects/site/node_modules";
    item.name = "Projects/site";
    EXPECT_EQ(CleanProgress::displayName(item), "node_modules in site");
    // The path is unchanged, so only the name decides here whether the folder's own name is shown.
    item.name = "Caches";
    EXPECT_EQ(CleanProgress::displayName(item), "Caches");

    CleanReport report;
    report.trashedBytes = 9;
    // Trashed bytes count as cleaned but not as freed.
    EXPECT_EQ(report.freedBytes(), 0);
    EXPECT_EQ(report.cleanedBytes(), 9);
}

TEST(CleanReportTest, AddMergesAnotherReport) {
    const QUuid mine = QUuid::createUuid();
    CleanReport a(mine);
    a.deletedBytes = 1;
    a.failures = {{"/x", "old"}, {"/y", "y"}};
    a.cleanedIDs = {"/a"};
    a.partlyRemoved = {{"/x", 6}};
    CleanReport b(QUuid::createUuid());
    b.deletedBytes = 2;
    b.trashedBytes = 3;
    b.emptiedBytes = 4;
    b.measuredFreed = -5;
    // "/x" is in both reports: the incoming failure text replaces the old one, while partlyRemoved
    // adds up, 6 + 7 = 13.
    b.failures = {{"/x", "new"}};
    b.cleanedIDs = {"/b"};
    b.permissionDenied = {"/x"};
    b.partlyRemoved = {{"/x", 7}, {"/z", 8}};
    a.add(b);
    EXPECT_EQ(a.batch, mine);
    // Deleted, trashed and emptied bytes together: (1 + 2) + 3 + 4.
    EXPECT_EQ(a.cleanedBytes(), 10);
    EXPECT_EQ(a.measuredFreed, -5);
    EXPECT_EQ(a.failures, (std::map<std::string, std::string>{{"/x", "new"}, {"/y", "y"}}));
    EXPECT_EQ(a.cleanedIDs, (std::set<std::string>{"/a", "/b"}));
    EXPECT_EQ(a.permissionDenied, std::set<std::string>{"/x"});
    // Both tries removed their part.
    EXPECT_EQ(a.partlyRemoved, (std::map<std::string, std::int64_t>{{"/x", 13}, {"/z", 8}}));

    // The total comes from the second argument, not from either progress value.
    const CleanProgress sum = CleanProgress(2).after(CleanProgress(9), 5);
    EXPECT_EQ(sum.total, 5);
}

}  // namespace
}  // namespace quillmoor
