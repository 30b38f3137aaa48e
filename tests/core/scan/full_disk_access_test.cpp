// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "core/scan/full_disk_access_probe.h"
#include "core/scan/walker.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

// A lambda stands in for opening the probed paths and answers an errno for each, so the order of
// the probes and the stopping rule are tested without reading a real home folder.
TEST(FullDiskAccessProbe, FirstExistingProbeDecides) {
    struct Case {
        std::map<std::string, int> errors;  // probe -> errno (absent: ENOENT)
        bool granted;
    };
    // ENOENT is the one answer that passes the decision on to the next probe. In the second row
    // Safari answers EPERM, which settles it as not granted although Mail would answer 0; the last
    // row does the same with EACCES.
    const Case cases[] = {
        {{{"Library/Mail", 0}}, true},                              // Safari missing, Mail readable
        {{{"Library/Safari", EPERM}, {"Library/Mail", 0}}, false},  // Safari present but unreadable
        {{}, false},                                                // none present
        {{{"Library/Cookies", 0}}, true},
        {{{"Library/Messages", EACCES}, {"Library/Cookies", 0}}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tried;
        const bool granted = FullDiskAccessProbe::probe("/home/u", [&](const std::string& path) {
            tried.push_back(path);
            // The keys of `errors` are relative to the home, so the prefix is cut off:
            // "/home/u/Library/Mail" is looked up as "Library/Mail".
            const auto it = c.errors.find(path.substr(std::string("/home/u/").size()));
            return it == c.errors.end() ? ENOENT : it->second;
        });
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(tried.front(), "/home/u/Library/Safari");
    }
}

TEST(FullDiskAccessProbe, LinuxAlwaysGrantsAndGatesNothing) {
    TempDir home;
    home.mkdir("Documents");
    EXPECT_TRUE(FullDiskAccessProbe::granted(home.path()));
    // Documents does exist here, and such a folder is listed when access is passed as false, so
    // the empty set does not come from a missing folder.
    EXPECT_TRUE(Walker::promptGated(home.path()).empty());
    EXPECT_EQ(FullDiskAccessProbe::openFolder(home / "Documents"), 0);
    EXPECT_EQ(FullDiskAccessProbe::openFolder(home / "missing"), ENOENT);
}

// Device and inode together identify a folder whatever path leads to it. lstat keeps a symbolic
// link from being mistaken for its target.
Walker::FileKey keyOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

TEST(Walker, PromptGatedFoldersWithoutAccess) {
    TempDir home;
    home.mkdir("Documents");
    home.mkdir("Downloads");  // Desktop is missing
    home.mkdir("Library/Caches/com.apple.Safari");
    home.mkdir("Library/Caches/com.example");
    // A regular file with the prefix of a gated cache folder: it must stay out of the result,
    // since its key is not among the expected ones.
    home.write("Library/Caches/com.apple.log", "x");
    home.write("Library/Containers/com.example.app/.com.apple.containermanagerd.metadata.plist", "");
    // A container without the metadata file that its neighbour has, so it is not expected among
    // the gated folders.
    home.mkdir("Library/Containers/com.example.plain");
    home.write("Library/Group Containers/group.x/.com.apple.containermanagerd.metadata.plist", "");
    home.mkdir("elsewhere");
    ASSERT_EQ(::symlink((home / "elsewhere").c_str(), (home / "Desktop").c_str()), 0);  // a link is no folder

    const auto gated = Walker::promptGated(home.path(), false);
    // Sets are compared whole: a folder gated by mistake fails the test just as a missed one does,
    // and order plays no part.
    const Walker::FileKeySet expected{
        keyOf(home / "Documents"), keyOf(home / "Downloads"), keyOf(home / "Library/Caches/com.apple.Safari"),
        keyOf(home / "Library/Containers/com.example.app"), keyOf(home / "Library/Group Containers/group.x")};
    EXPECT_EQ(gated, expected);
    EXPECT_TRUE(Walker::promptGated(home.path(), true).empty());
}

}  // namespace
}  // namespace quillmoor::test
