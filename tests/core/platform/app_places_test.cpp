// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/flatpak.h"
#include "platform/last_used.h"
#include "platform/power_source.h"
#include "platform/trash_entries.h"
#include "platform/tree_size.h"
#include "test_support/private_mounts.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using test::TempDir;

// Checks small readers of the machine's state: Flatpak ids and folders, the Trash, power supplies,
// disk use of a tree and last access times. Apart from the pure string checks on ids, paths and
// percent escapes, each case builds a small copy of the real folder layout in a TempDir and hands
// its root to the function under test, so the host's own folders do not matter. No state passes
// between the tests, and each one can run alone.
TEST(Flatpak, AppIdsAndFolderShapes) {
    for (const char* id : {"org.example.Paint", "io.github.a_b-c.App", "a.b"}) EXPECT_TRUE(isFlatpakAppID(id)) << id;
    // Rejected are a single part, an empty part at the start, middle or end, and a space, a
    // non-ASCII letter or a slash inside a part.
    for (const char* id : {"", ".", "..", "Paint", "org..example", ".org.example", "org.example.", "org.ex ample",
                           "org.exämple.App", "org/example"})
        EXPECT_FALSE(isFlatpakAppID(id)) << id;
    EXPECT_TRUE(isFlatpakAppFolder("/var/lib/flatpak/app/org.example.Paint"));
    EXPECT_TRUE(isFlatpakAppFolder("/home/u/.local/share/flatpak/app/org.example.Paint"));
    EXPECT_FALSE(isFlatpakAppFolder("/Applications/Paint.app"));
    // The last component must itself pass as an app id; ".." would otherwise name the flatpak
    // folder as if it were an app.
    EXPECT_FALSE(isFlatpakAppFolder("/var/lib/flatpak/app/.."));
    EXPECT_FALSE(isFlatpakAppFolder("/var/lib/flatpak/runtime/org.example.Platform"));
}

TEST(Flatpak, ExecutableStaysInsideTheAppsFiles) {
    TempDir dir;
    const std::string app = dir.mkdir("flatpak/app/org.example.Paint");
    // The command is read as a path inside the sandbox. A bare name goes to files/bin and
    // "/app/libexec/paint" becomes files/libexec/paint; a host path, a relative path with a slash,
    // ".." and an empty command give nullopt.
    struct Case {
        const char* command;
        std::optional<std::string> file;
    } cases[] = {{"paint", app + "/current/active/files/bin/paint"},
                 {"/app/libexec/paint", app + "/current/active/files/libexec/paint"},
                 {"/app/../../../etc/passwd", std::nullopt},
                 {"/usr/bin/paint", std::nullopt},
                 {"bin/../paint", std::nullopt},
                 {"..", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        // The same metadata file is overwritten each round, so an answer remembered per app folder
        // would fail the next case.
        dir.write("flatpak/app/org.example.Paint/current/active/metadata",
                  std::string("[Application]\ncommand=") + c.command + "\n");
        EXPECT_EQ(flatpakExecutable(app), c.file) << c.command;
    }
    EXPECT_EQ(flatpakExecutable(dir / "missing"), std::nullopt);
}

TEST(TrashEntries, OriginalNamesComeFromTheInfoFiles) {
    TempDir dir;
    dir.mkdir("Trash/files/Notes.app");
    dir.write("Trash/info/Notes.app.trashinfo", "[Trash Info]\nPath=/home/u/Applications/Notes.app\nDeletionDate=x\n");
    dir.mkdir("Trash/files/Notes.2.app");  // renamed: another Notes.app was already there
    dir.write("Trash/info/Notes.2.app.trashinfo", "[Trash Info]\nPath=/opt/Notes.app\n");
    dir.mkdir("Trash/files/Odd");
    // %20 becomes a space and %FF the raw byte 0xFF. That is not valid UTF-8, so names have to be
    // handled as bytes.
    dir.write("Trash/info/Odd.trashinfo", "[Trash Info]\nPath=/tmp/My%20App%FF.app\n");
    dir.write("Trash/info/Gone.trashinfo", "[Trash Info]\nPath=/tmp/Gone.app\n");  // no file
    dir.mkdir("Trash/files/Bad");
    // The escape stops after one digit, so the path does not decode and the item is dropped.
    dir.write("Trash/info/Bad.trashinfo", "[Trash Info]\nPath=/tmp/%2\n");
    dir.mkdir("Trash/files/Dots");
    dir.write("Trash/info/Dots.trashinfo", "[Trash Info]\nPath=/tmp/..\n");

    const auto items = trashedItems(dir / "Trash");
    // Five folders lie in files. Bad and Dots have no usable original name, which leaves three,
    // and Gone has only an info file.
    ASSERT_EQ(items.size(), 3u);
    // In byte order of the names in the Trash: Notes.2.app, Notes.app, Odd.
    EXPECT_EQ(items[0].path, dir / "Trash/files/Notes.2.app");
    EXPECT_EQ(items[0].originalName, "Notes.app");
    EXPECT_EQ(items[1].originalName, "Notes.app");
    EXPECT_EQ(items[2].originalName, "My App\xFF.app");
    // This item's info file has no DeletionDate, so the time cannot come from there.
    EXPECT_GT(items[0].changed, 0);
    EXPECT_TRUE(trashedItems(dir / "missing").empty());
    EXPECT_EQ(decodeTrashPath("/a%2Fb%25"), "/a/b%");
    // A decoded NUL byte would end the path early wherever it is used as a C string.
    EXPECT_EQ(decodeTrashPath("/a%00"), std::nullopt);
    EXPECT_EQ(decodeTrashPath("/a%G0"), std::nullopt);
}

TEST(PowerSource, MainsOrNoBatteryMeansAC) {
    struct Supply {
        const char* name;
        const char* type;
        const char* online;
        const char* scope;
    };
    // A Mains or USB supply that is online means AC. So does having no battery that feeds the
    // machine: one with scope "Device" belongs to a peripheral, so the wireless mouse leaves a
    // desktop on AC.
    struct Case {
        const char* what;
        std::vector<Supply> supplies;
        bool onAC;
    } cases[] = {
        {"desktop without supplies", {}, true},
        {"laptop on mains", {{"AC", "Mains", "1", nullptr}, {"BAT0", "Battery", nullptr, nullptr}}, true},
        {"laptop on battery", {{"AC", "Mains", "0", nullptr}, {"BAT0", "Battery", nullptr, nullptr}}, false},
        {"charging over USB-C", {{"ucsi", "USB", "1", nullptr}, {"BAT0", "Battery", nullptr, nullptr}}, true},
        {"desktop with a wireless mouse", {{"hidpp_battery_0", "Battery", nullptr, "Device"}}, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Made even when the case has no supplies, so that case reads an empty folder and not a
        // missing one.
        dir.mkdir("supplies");
        for (const auto& s : c.supplies) {
            dir.write(std::string("supplies/") + s.name + "/type", std::string(s.type) + "\n");
            if (s.online) dir.write(std::string("supplies/") + s.name + "/online", std::string(s.online) + "\n");
            if (s.scope) dir.write(std::string("supplies/") + s.name + "/scope", std::string(s.scope) + "\n");
        }
        EXPECT_EQ(onACPower(dir / "supplies"), c.onAC) << c.what;
    }
}

TEST(TreeSize, CountsHardLinksOnceAndNeverFollowsLinks) {
    TempDir dir;
    const auto big = dir.write("tree/a/big", std::string(64 * 1024, 'x'));
    // A second name for the same inode. Counted per name, the tree would reach 128 KiB and break
    // the upper bound.
    ASSERT_EQ(::link(big.c_str(), (dir / "tree/b").c_str()), 0);
    dir.write("outside/huge", std::string(1 << 20, 'x'));
    // Following this link would add 1 MiB, far above the bound.
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "tree/link").c_str()), 0);
    const std::int64_t bytes = allocatedTreeBytes(dir / "tree");
    EXPECT_GE(bytes, 64 * 1024);
    EXPECT_LT(bytes, 2 * 64 * 1024);
    EXPECT_EQ(allocatedTreeBytes(dir / "missing"), 0);
    // With the flag set from the start the walk must end before it has added the 64 KiB file.
    const std::atomic<bool> stop{true};
    EXPECT_LT(allocatedTreeBytes(dir / "tree", &stop), 64 * 1024);
}

// A folder bound inside itself is counted once, not once more for the mount.
TEST(TreeSize, AFolderMetAgainThroughABindMountCountsOnce) {
    QUILLMOOR_WITH_PRIVATE_MOUNTS();
    TempDir dir;
    dir.write("tree/a/big", std::string(64 * 1024, 'x'));
    const std::int64_t before = allocatedTreeBytes(dir / "tree");
    // From here the tree contains itself, so a walk that does not recognise a folder it has
    // already met would count "big" again.
    test::BindMount loop(dir / "tree", dir / "tree/a/loop");
    ASSERT_TRUE(loop.mounted());
    EXPECT_EQ(allocatedTreeBytes(dir / "tree"), before);
}

// A folder has an access time too, but merely listing it can change that time, so nullopt is
// expected just as for a missing path.
TEST(LastUsed, FoldersAndMissingFilesSayNothing) {
    TempDir dir;
    EXPECT_EQ(lastAccess(dir.path()), std::nullopt);
    EXPECT_EQ(lastAccess(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace quillmoor::platform
