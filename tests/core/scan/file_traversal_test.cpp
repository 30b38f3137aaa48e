// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_traversal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "core/scan/scan_types.h"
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
