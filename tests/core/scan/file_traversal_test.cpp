// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_traversal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/scan/scan_types.h"
#include "test_support/private_mounts.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

using platform::FileTraversal;
using Info = FileTraversal::Info;

TEST(FileTraversal, EntriesThatVanishAfterListingHaveNoStatus) {
    TempDir dir;
    for (const char* name : {"a", "b", "c", "d"}) dir.write(name, "x");
    FileTraversal t(dir.path(), false);
    ASSERT_TRUE(t.open());
    ASSERT_EQ(t.read()->info, Info::directory);
    const auto* first = t.read();  // the folder is listed now
    ASSERT_EQ(first->info, Info::regular);
    const std::string kept(first->name);
    for (const char* name : {"a", "b", "c", "d"}) {
        if (kept != name) ::unlink((dir / name).c_str());
    }
    std::map<Info, int> seen;
    while (const auto* e = t.read()) ++seen[e->info];
    EXPECT_EQ(seen[Info::noStatus], 3);
    EXPECT_EQ(seen[Info::directoryPost], 1);
}

TEST(FileTraversal, SkippedFolderIsReportedOnceMoreAfterItAndNotRead) {
    TempDir dir;
    dir.write("skip/inner/x", "x");
    FileTraversal t(dir.path(), false);
    std::vector<std::pair<Info, int>> entries;
    while (const auto* e = t.read()) {
        entries.emplace_back(e->info, e->level);
        if (e->info == Info::directory && e->name == "skip") t.skip();
    }
    const std::vector<std::pair<Info, int>> expected{
        {Info::directory, 0}, {Info::directory, 1}, {Info::directoryPost, 1}, {Info::directoryPost, 0}};
    EXPECT_EQ(entries, expected);
}

FileTraversal::FolderID idOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

using Seen = std::vector<std::tuple<Info, int, std::string>>;

// Every entry of a walk (kind, level, path below `root`), sorted; at most `limit` of them, so a
// walk that goes round and round stops with the test's failure.
Seen walkAll(FileTraversal& t, const std::string& root, std::size_t limit = 10'000) {
    Seen seen;
    while (const auto* e = t.read()) {
        if (seen.size() == limit) {
            ADD_FAILURE() << "the walk did not end: still going at " << e->path;
            break;
        }
        seen.emplace_back(e->info, e->level, std::string(e->path).substr(root.size()));
    }
    std::sort(seen.begin(), seen.end());
    return seen;
}

// A bind mount of a folder inside itself: the walk meets the folder once more, says so, and reads
// nothing of it again.
TEST(FileTraversal, AFolderMetAgainBelowItselfClosesACycleAndIsNotRead) {
    QUILLMOOR_WITH_PRIVATE_MOUNTS();
    TempDir dir;
    const std::string root = dir / "tree";
    dir.write("tree/f", "x");
    dir.write("tree/a/g", "y");
    BindMount loop(root, root + "/a/loop");
    ASSERT_TRUE(loop.mounted());
    FileTraversal t(root, false);
    Seen expected{{Info::directory, 0, ""},       {Info::directory, 1, "/a"},           {Info::directoryPost, 0, ""},
                  {Info::directoryPost, 1, "/a"}, {Info::directoryCycle, 2, "/a/loop"}, {Info::regular, 1, "/f"},
                  {Info::regular, 2, "/a/g"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walkAll(t, root), expected);
}

// The folders a handed-off walk lies in are given to it: one of them met again below its root is
// not read either, and each walk tells the folders its entries lie in.
TEST(FileTraversal, FoldersAboveTheRootAreOnesItLiesIn) {
    TempDir dir;
    dir.write("tree/a/b/c/f", "x");
    const std::string root = dir / "tree";
    FileTraversal whole(root, false);
    std::vector<FileTraversal::FolderID> aboveB;
    while (const auto* e = whole.read()) {
        if (e->info == Info::directory && e->name == "b") aboveB = whole.openFolders();
    }
    EXPECT_EQ(aboveB, (std::vector<FileTraversal::FolderID>{idOf(root), idOf(root + "/a")}));

    // A walk of "a" that lies in "c" (as a bind mount of "c" at "tree" would make it).
    FileTraversal part(root + "/a", false, {idOf(root + "/a/b/c")});
    const Seen expected{{Info::directory, 0, ""},
                        {Info::directory, 1, "/b"},
                        {Info::directoryPost, 0, ""},
                        {Info::directoryPost, 1, "/b"},
                        {Info::directoryCycle, 2, "/b/c"}};
    EXPECT_EQ(walkAll(part, root + "/a"), expected);
}

TEST(FileTraversal, MissingRootDoesNotOpen) {
    TempDir dir;
    FileTraversal t(dir / "missing", false);
    EXPECT_FALSE(t.open());
    EXPECT_EQ(t.error(), ENOENT);
    EXPECT_EQ(t.read(), nullptr);
}

TEST(DiskInfo, CurrentVolumeAndAPathThatCannotBeQueried) {
    TempDir dir;
    const DiskInfo disk = DiskInfo::current(dir.path());
    EXPECT_GT(disk.total, 0);
    EXPECT_GE(disk.total, disk.available);
    EXPECT_EQ(DiskInfo::current(dir / "missing/deeper"), (DiskInfo{0, 0}));
}

}  // namespace
}  // namespace quillmoor::test
