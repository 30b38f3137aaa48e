// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/large_files.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using Use = LargeFiles::LastUse;

// The defaults let a test name just the fields its rule looks at; modified matters for files that
// were never opened.
BigFile big(const std::string& path, std::int64_t bytes, FileKind kind = FileKind::video, Date modified = {}) {
    return BigFile{path, bytes, modified, kind};
}

// Keeps the order, so comparing the result checks sorting as well as selection.
std::vector<std::string> paths(const std::vector<BigFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
}

// Matching is by whole folder names and, for .Trash, without regard to case: .TRASH is dropped,
// but .Trashes and Trashy merely begin alike and stay. A trash on another volume stays too.
TEST(LargeFiles, OutsideTrashDropsTheUsersTrashesOnly) {
    const std::vector<BigFile> files{big("/home/a/.Trash/x", 1),
                                     big("/home/a/.TRASH/y", 1),
                                     big("/home/a/.Trashes/z", 1),
                                     big("/media/X/.Trash-1000/files/w", 1),
                                     big("/home/a/.local/share/Trash/files/v", 1),
                                     big("/home/a/.local/share/Trashy/u", 1),
                                     big("/home/a/Movies/t", 1)};
    const std::vector<std::string> kept{"/home/a/.Trashes/z", "/media/X/.Trash-1000/files/w",
                                        "/home/a/.local/share/Trashy/u", "/home/a/Movies/t"};
    // A trailing slash on home must make no difference.
    for (const char* home : {"/home/a", "/home/a/"})
        EXPECT_EQ(paths(LargeFiles::outsideTrash(files, home, "/home/a/.local/share/Trash")), kept) << home;
}

// The threshold is inclusive: 100,000,000 bytes pass and 99,999,999 do not. The kind filter
// narrows the result further, and the input order is kept.
TEST(LargeFiles, FilterByThresholdAndKind) {
    const std::vector<BigFile> files{big("/a", 100'000'000, FileKind::installer), big("/b", 99'999'999),
                                     big("/c", 2'000'000'000, FileKind::archive)};
    EXPECT_EQ(paths(LargeFiles::filter(files, LargeFiles::Threshold::mb100, LargeFiles::KindFilter::all)),
              (std::vector<std::string>{"/a", "/c"}));
    EXPECT_EQ(paths(LargeFiles::filter(files, LargeFiles::Threshold::mb100, LargeFiles::KindFilter::installers)),
              (std::vector<std::string>{"/a"}));
    // Turns a byte count back into a preset; a count that matches none gives nullopt rather than
    // the nearest one.
    EXPECT_EQ(LargeFiles::threshold(500'000'000), LargeFiles::Threshold::mb500);
    EXPECT_EQ(LargeFiles::threshold(1), std::nullopt);
}

// Sizes are all different except for the two "same" files, which tie on size and on date, so their
// order shows that the path decides.
TEST(LargeFiles, SortsBySizeOrByLastUse) {
    const std::vector<BigFile> files{big("/old", 5),    big("/never", 1),  big("/gone", 2),   big("/unknown", 3),
                                     big("/b-same", 7), big("/a-same", 7), big("/noatime", 4)};
    // /unknown is left out on purpose: a file not looked up yet has no entry, unlike one whose
    // lookup found nothing to tell.
    const LargeFiles::Uses use{{"/old", Use::openedAt(Date::fromUnix(1e9))},
                               {"/never", Use::neverOpened()},
                               {"/gone", Use::gone()},
                               {"/noatime", Use::notRecorded()},
                               {"/b-same", Use::openedAt(Date::fromUnix(2e9))},
                               {"/a-same", Use::openedAt(Date::fromUnix(2e9))}};
    // Largest first: 7, 7, 5, 4, 3, 2, 1.
    EXPECT_EQ(paths(LargeFiles::sorted(files, LargeFiles::Sort::size, use)),
              (std::vector<std::string>{"/a-same", "/b-same", "/old", "/noatime", "/unknown", "/gone", "/never"}));
    // A disk without access times tells nothing: such a file sorts with the unknown ones.
    EXPECT_EQ(paths(LargeFiles::sorted(files, LargeFiles::Sort::lastOpened, use)),
              (std::vector<std::string>{"/never", "/old", "/a-same", "/b-same", "/noatime", "/unknown", "/gone"}));
}

// A file is stale when its last use lies before the cut-off, not on it. A file never opened is
// judged by its modified date instead. Gone, not recorded and not looked up are never stale,
// however old the file is.
TEST(LargeFiles, StaleAndSummaryCountFromTheCalendarCutOff) {
    const LocalCalendar calendar;
    const Date now = Date::fromUnix(1'797'000'000);
    // Calendar months vary in length, so the cut-off comes from the calendar and not from a fixed
    // number of days.
    const Date cutOff = *calendar.addingMonths(now, -6);
    EXPECT_FALSE(LargeFiles::isStale(Use::openedAt(cutOff), {}, 6, now, calendar));
    EXPECT_TRUE(LargeFiles::isStale(Use::openedAt(cutOff.adding(-1)), {}, 6, now, calendar));
    EXPECT_TRUE(LargeFiles::isStale(Use::neverOpened(), cutOff.adding(-1), 6, now, calendar));
    EXPECT_FALSE(LargeFiles::isStale(Use::neverOpened(), cutOff, 6, now, calendar));
    EXPECT_FALSE(LargeFiles::isStale(Use::gone(), {}, 6, now, calendar));
    EXPECT_FALSE(LargeFiles::isStale(Use::notRecorded(), cutOff.adding(-1), 6, now, calendar));
    EXPECT_FALSE(LargeFiles::isStale(std::nullopt, {}, 6, now, calendar));

    const std::vector<BigFile> files{big("/a", 10, FileKind::video, now), big("/b", 20, FileKind::video, now)};
    LargeFiles::Uses use{{"/a", Use::openedAt(now.adding(-400 * 86'400.0))}};
    // /b has no answer yet, so the unused count stays nullopt instead of showing a figure that
    // might still rise; the file count and the 30 bytes are known regardless.
    EXPECT_EQ(LargeFiles::summary(files, use, now, calendar), (LargeFiles::Summary{2, 30, std::nullopt}));
    use["/b"] = Use::neverOpened();
    // With /b answered the count appears: /a was opened 400 days ago and counts, while /b was
    // never opened but was modified just now and does not.
    EXPECT_EQ(LargeFiles::summary(files, use, now, calendar), (LargeFiles::Summary{2, 30, 1}));
    // An old file on a noatime disk is not counted as unused: nobody knows.
    const std::vector<BigFile> old{big("/c", 5, FileKind::video, now.adding(-800 * 86'400.0))};
    EXPECT_EQ(LargeFiles::summary(old, {{"/c", Use::notRecorded()}}, now, calendar), (LargeFiles::Summary{1, 5, 0}));
    // With no files there is nothing left to wait for, so the count is 0 and not nullopt.
    EXPECT_EQ(LargeFiles::summary({}, {}, now, calendar), (LargeFiles::Summary{0, 0, 0}));
}

// The file name is dropped and the folders below home are joined with an angle sign; a file
// directly in home has no such folder and gets the word Home.
TEST(LargeFiles, LocationIsShortBelowHome) {
    EXPECT_EQ(LargeFiles::location("/Users/a/file.mov", "/Users/a"), "Home");
    EXPECT_EQ(LargeFiles::location("/Users/a/Documents/Work/file.mov", "/Users/a/"), "Documents \u203A Work");
    // Outside home the full folder path is shown.
    EXPECT_EQ(LargeFiles::location("/Volumes/Disk/Films/file.mov", "/Users/a"), "/Volumes/Disk/Films");
    // /Users/ab starts with the same letters as /Users/a but is not below it, so the comparison
    // has to end at a slash.
    EXPECT_EQ(LargeFiles::location("/Users/ab/file.mov", "/Users/a"), "/Users/ab");
}

}  // namespace
}  // namespace quillmoor
