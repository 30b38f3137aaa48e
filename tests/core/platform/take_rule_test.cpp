// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/take_rule.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/file_ops.h"
#include "platform/tree_size.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

std::int64_t du(const std::string& path) {
    std::string out;
    if (FILE* pipe = ::popen(("du -sx -B1 '" + path + "'").c_str(), "r")) {
        char buffer[256];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return std::stoll(out);
}

// Each cause keeps its own words; a long path gives way from its front and keeps its last name.
TEST(TakeRule, EachCauseSaysWhyInItsOwnWords) {
    const std::string deep = "a-rather-long-folder-name/another-long-one/yet-another/listening.socket";
    const struct {
        Hold hold;
        const char* expected;
    } cases[] = {
        {{HoldCause::lockedFolder, "file"}, "the folder holding it can't be changed"},
        {{HoldCause::lockedFolder, "sub/file"}, "\u201csub\u201d inside can't be changed"},
        {{HoldCause::unreadable, "sub"}, "\u201csub\u201d inside can't be read"},
        {{HoldCause::special, "run/bus", S_IFSOCK, 1},
         "\u201crun/bus\u201d inside is a socket a program may be listening on"},
        {{HoldCause::special, "fifo", S_IFIFO, 2},
         "2 sockets, pipes or device nodes inside may be in use, \u201cfifo\u201d among them"},
        {{HoldCause::special, {}, S_IFCHR, 1}, "it is a device node"},
        {{HoldCause::mount, {}}, "another file system is mounted here"},
        {{HoldCause::mount, "x"}, "another file system is mounted inside it, at \u201cx\u201d"},
        {{HoldCause::special, deep, S_IFSOCK, 1},
         "\u201c\u2026/another-long-one/yet-another/listening.socket\u201d inside is a socket a program may be "
         "listening on"},
    };
    for (const auto& c : cases) EXPECT_EQ(holdReason(c.hold), c.expected) << c.hold.at;
}

// What the measure of a folder says a delete can take is what du sees go: files and the folders
// left empty, never a socket or pipe, nor the folders holding one.
TEST(TakeRule, MeasuredTreeOffersWhatADeleteTakes) {
    test::TempDir dir;
    dir.write("plain/a/file", std::string(50000, 'a'));
    dir.write("plain/b/c/file", std::string(9000, 'b'));
    dir.write("piped/data/file", std::string(30000, 'p'));
    dir.write("piped/run/deeper/x", "x");
    ASSERT_EQ(::mkfifo((dir / "piped/run/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "piped/run/deeper/pipe").c_str(), 0600), 0);
    dir.write("only/.keep", "");
    ASSERT_EQ(::mkfifo((dir / "only/pipe").c_str(), 0600), 0);

    const struct {
        const char* folder;
        HoldCause cause;
        std::int64_t specials;
    } cases[] = {
        {"plain", HoldCause::none, 0},
        {"piped", HoldCause::special, 2},
        {"only", HoldCause::special, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const TreeSize size = measuredTree(dir / c.folder);
        EXPECT_EQ(size.bytes, du(dir / c.folder));
        EXPECT_EQ(size.hold.cause, c.cause);
        EXPECT_EQ(size.hold.specials, c.specials);
        const std::int64_t before = du(dir.path());
        removeItem(dir / c.folder, {});
        EXPECT_EQ(before - du(dir.path()), size.bytes - size.unremovable);
    }
}

// Told what a scan found, a measure names the first hold that tells something else, whichever
// the walk meets first, and the known one when nothing else holds; a locked folder is told by the
// folder, not by which of its entries was met.
TEST(TakeRule, AMeasureToldTheKnownHoldNamesAnother) {
    test::TempDir dir;
    dir.mkdir("item/a");
    dir.mkdir("item/z");
    ASSERT_EQ(::mkfifo((dir / "item/a/known").c_str(), 0600), 0);
    const Hold known = measuredTree(dir / "item").hold;
    ASSERT_EQ(known.at, "a/known");
    EXPECT_EQ(measuredTree(dir / "item", nullptr, known).hold, known);
    ASSERT_EQ(::mkfifo((dir / "item/z/new").c_str(), 0600), 0);
    const Hold told = measuredTree(dir / "item", nullptr, known).hold;
    EXPECT_EQ(told.cause, HoldCause::special);
    EXPECT_EQ(told.at, "z/new");
    EXPECT_EQ(told.specials, 2);
    EXPECT_FALSE(tellsSame(told, known));
    EXPECT_TRUE(tellsSame({HoldCause::lockedFolder, "sub/one", 0, 0}, {HoldCause::lockedFolder, "sub/two", 0, 0}));
    EXPECT_FALSE(tellsSame({HoldCause::lockedFolder, "sub/one", 0, 0}, {HoldCause::unreadable, "sub/one", 0, 0}));
}

}  // namespace
}  // namespace quillmoor::platform
