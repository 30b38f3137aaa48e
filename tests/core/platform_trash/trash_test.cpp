// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_ops.h"
#include "test_support/ci.h"
#include "test_support/private_mounts.h"
#include "test_support/scoped_variable.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

namespace fs = std::filesystem;
using test::BindMount;
using test::TempDir;

using test::exists;
using test::slurp;

// Uses lstat, so a symbolic link gives its own inode and not its target's. The zero-initialised
// struct makes a missing path give 0.
std::uint64_t inodeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_ino;
}

// Works on the path text alone: the entry's grandparent is the Trash folder, so
// ".../Trash/files/x" gives ".../Trash/info/x.trashinfo". Nothing is looked up on disk, so tests
// can also use it to show that an info file is gone.
std::string infoFor(const std::string& trashed) {
    const fs::path p(trashed);
    return (p.parent_path().parent_path() / "info" / (p.filename().string() + ".trashinfo")).string();
}

// Gives each test its own home and a Trash below it, so the user's real Trash stays out of play.
// The member order matters: home is made inside dir, and trash is built from home.
class TrashTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string home = dir.mkdir("home");
    Trash trash{home + "/.local/share/Trash"};
};

TEST_F(TrashTest, MovesFilesAndFoldersWithInfoAndRestoresThem) {
    // The space and the percent sign both need escaping in the info file, where they become %20
    // and %25, while the name under "files" stays as it was.
    const auto file = dir.write("home/Downloads/a b%.txt", "x");
    const auto folder = dir.mkdir("home/Downloads/folder");
    dir.write("home/Downloads/folder/inner", "y");

    const auto movedFile = trash.moveToTrash(file);
    ASSERT_FALSE(movedFile.error) << movedFile.error->description;
    EXPECT_EQ(movedFile.trashed, home + "/.local/share/Trash/files/a b%.txt");
    EXPECT_FALSE(exists(file));
    const auto info = slurp(infoFor(movedFile.trashed));
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + home + "/Downloads/a%20b%25.txt\nDeletionDate=")) << info;
    EXPECT_TRUE(trash.isInTrash(movedFile.trashed));

    const auto movedFolder = trash.moveToTrash(folder);
    ASSERT_FALSE(movedFolder.error);
    EXPECT_TRUE(exists(movedFolder.trashed + "/inner"));

    // The same name again gets a fresh name and its own info file.
    dir.write("home/Downloads/a b%.txt", "second");
    // The first "a b%.txt" is still in the Trash, so the plain name is taken. Only the difference
    // is checked, which leaves the naming scheme free to change.
    const auto again = trash.moveToTrash(file);
    ASSERT_FALSE(again.error);
    EXPECT_NE(again.trashed, movedFile.trashed);
    EXPECT_TRUE(exists(infoFor(again.trashed)));

    // Restoring never replaces what is at the original path now.
    dir.write("home/Downloads/a b%.txt", "third");
    // A restore returns an error or nothing, so a value here means it was refused. The trashed
    // copy must outlive the refusal, or the user would lose it.
    const auto blocked = trash.restore(movedFile.trashed, file, home);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->code, EEXIST);
    EXPECT_EQ(slurp(file), "third");
    EXPECT_TRUE(exists(movedFile.trashed));

    // A missing folder chain is re-created below home.
    fs::remove_all(home + "/Downloads");
    EXPECT_FALSE(trash.restore(movedFolder.trashed, folder, home));
    EXPECT_EQ(slurp(folder + "/inner"), "y");
    EXPECT_FALSE(exists(infoFor(movedFolder.trashed)));

    // The refused restore left this entry in the Trash, and removing Downloads only took the
    // "third" file outside it. Deleting must take the entry and its info file together.
    EXPECT_FALSE(trash.deleteFromTrash(movedFile.trashed));
    EXPECT_FALSE(exists(movedFile.trashed));
    EXPECT_FALSE(exists(infoFor(movedFile.trashed)));
}

TEST_F(TrashTest, NonUtf8NamesRoundTrip) {
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so a path passed through a text
    // conversion on its way would come back changed.
    const std::string name = "bad\xff\xfe.bin";
    const auto file = dir.write("home/" + name, "z");
    const auto moved = trash.moveToTrash(file);
    ASSERT_FALSE(moved.error);
    EXPECT_NE(slurp(infoFor(moved.trashed)).find("bad%FF%FE.bin"), std::string::npos);
    EXPECT_FALSE(trash.restore(moved.trashed, file, home));
    EXPECT_EQ(slurp(file), "z");
}

TEST_F(TrashTest, RefusesASwappedEntryOrALinkedParent) {
    const auto file = dir.write("home/x", "x");
    // One more than the real inode can't match the file, which stands for an entry replaced since
    // it was last looked at. The move must stop with ESTALE before touching it.
    const auto stale = trash.moveToTrash(file, {std::nullopt, inodeOf(file) + 1});
    ASSERT_TRUE(stale.error);
    EXPECT_EQ(stale.error->code, ESTALE);
    EXPECT_TRUE(exists(file));

    // A parent that is a symbolic link is never followed: the file behind it stays.
    const auto outside = dir.write("outside/victim", "keep");
    fs::create_directory_symlink(dir / "outside", home + "/link");
    const auto viaLink = trash.moveToTrash(home + "/link/victim");
    ASSERT_TRUE(viaLink.error);
    // Which code comes back depends on how the link is opened: refusing to follow a link gives
    // ELOOP, while also asking for a folder can give ENOTDIR. Both mean the link was not followed.
    EXPECT_TRUE(viaLink.error->code == ELOOP || viaLink.error->code == ENOTDIR) << viaLink.error->code;
    EXPECT_TRUE(removeItem(home + "/link/victim", {}).has_value());
    EXPECT_EQ(slurp(outside), "keep");
}

TEST_F(TrashTest, IsInTrashOnlyInsideFilesFolders) {
    // The user id is part of both per-volume forms: for id 1000 they are ".Trash-1000/files" and
    // ".Trash/1000/files". The last entry, "home/.Trash/e", has neither the id nor a "files"
    // folder and must not count.
    dir.write("home/.local/share/Trash/files/a/b", "1");
    dir.write("vol/.Trash-" + std::to_string(::getuid()) + "/files/c", "1");
    dir.write("vol/.Trash/" + std::to_string(::getuid()) + "/files/d", "1");
    dir.write("home/.Trash/e", "1");
    const struct {
        std::string path;
        bool inTrash;
    } cases[] = {
        {home + "/.local/share/Trash/files/a", true},
        {home + "/.local/share/Trash/files/a/b", true},
        {home + "/.local/share/Trash/files", false},
        {home + "/.local/share/Trash", false},
        {home + "/.local/share/Trash/info/a.trashinfo", false},
        {dir / "vol/.Trash-" + std::to_string(::getuid()) + "/files/c", true},
        {dir / "vol/.Trash/" + std::to_string(::getuid()) + "/files/d", true},
        {home + "/.Trash/e", false},
        {home + "/.local/share/Trash/files/../files/a", false},
        {home + "/missing/x", false},
        {"relative/files/x", false},
    };
    // The "files" folder itself is not an item, and neither is anything under "info". The path
    // with ".." is refused although it leads to an existing entry, so callers must pass plain
    // absolute paths.
    for (const auto& c : cases) EXPECT_EQ(trash.isInTrash(c.path), c.inTrash) << c.path;
}

// Mounting needs privileges that some machines lack; those runs skip.
class MountedVolume {
public:
    // A failed mount is only remembered, so a test has to ask mounted() before relying on the
    // volume. Otherwise its files would land in the ordinary folder and prove nothing.
    explicit MountedVolume(const std::string& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("none", at.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    // The lazy unmount works even while something still has the volume open. As a local of the
    // test body, the volume goes before the fixture's temporary folder does.
    ~MountedVolume() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

TEST_F(TrashTest, DeletingAFolderNeverDescendsIntoAMountPoint) {
    dir.write("home/cache/a", "1");
    MountedVolume volume(home + "/cache/mnt");
    if (!volume.mounted()) QUILLMOOR_SKIP_OUTSIDE_CI("cannot mount a tmpfs here");
    // Written after mounting so that it lies on the tmpfs; a file written earlier would be hidden
    // beneath the mount.
    dir.write("home/cache/mnt/precious", "keep");
    const auto error = removeItem(home + "/cache", {});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EXDEV);
    EXPECT_EQ(slurp(home + "/cache/mnt/precious"), "keep");
    // A delete is not all or nothing: the file beside the mount point is gone although the call
    // returned an error.
    EXPECT_FALSE(exists(home + "/cache/a"));
}

TEST_F(TrashTest, DeletingNeverEmptiesABindMountOrAMountedItem) {
    const auto outside = dir.write("outside/precious", "keep");
    dir.write("home/cache/a", "1");
    // Both folders lie in the same temporary folder, and a bind mount keeps its source's device
    // number. Comparing device numbers alone would therefore miss this boundary, unlike the tmpfs
    // in the test above.
    BindMount bound(dir / "outside", home + "/cache/mnt");
    if (!bound.mounted()) QUILLMOOR_SKIP_OUTSIDE_CI("cannot bind-mount here");
    const auto error = removeItem(home + "/cache", {});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EXDEV);
    EXPECT_EQ(slurp(outside), "keep");
    EXPECT_FALSE(exists(home + "/cache/a"));

    // The item itself is a mount point: nothing on the mounted volume is touched.
    const auto item = removeItem(home + "/cache/mnt", {});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->code, EXDEV);
    EXPECT_EQ(slurp(outside), "keep");

    // The same holds for an entry of the Trash.
    dir.write("home/.local/share/Trash/files/vol/x", "1");
    BindMount inTrash(dir / "outside", home + "/.local/share/Trash/files/vol");
    // Asserted and not skipped: the first bind mount worked, so this run has the privileges.
    ASSERT_TRUE(inTrash.mounted());
    EXPECT_TRUE(trash.deleteFromTrash(home + "/.local/share/Trash/files/vol"));
    EXPECT_EQ(slurp(outside), "keep");
}

TEST_F(TrashTest, ItemsOnAnotherDeviceGoToThatDevicesTrash) {
    MountedVolume volume(dir / "media");
    if (!volume.mounted()) QUILLMOOR_SKIP_OUTSIDE_CI("cannot mount a tmpfs here");
    const auto file = dir.write("media/docs/report.txt", "r");
    const auto moved = trash.moveToTrash(file);
    ASSERT_FALSE(moved.error) << moved.error->description;
    EXPECT_EQ(moved.trashed, dir / "media/.Trash-" + std::to_string(::getuid()) + "/files/report.txt");
    // A volume's own Trash records the path relative to the top of the volume, so
    // "media/docs/report.txt" becomes "docs/report.txt". The home Trash in the first test records
    // an absolute path.
    EXPECT_NE(slurp(infoFor(moved.trashed)).find("Path=docs/report.txt\n"), std::string::npos);
    EXPECT_TRUE(trash.isInTrash(moved.trashed));
    EXPECT_FALSE(trash.restore(moved.trashed, file, home));
    EXPECT_EQ(slurp(file), "r");
}

// A mount point cannot be moved; trying leaves no Trash folder behind in the folder above it.
TEST_F(TrashTest, AMountPointIsNotMovedAndLeavesNoTrashFolder) {
    MountedVolume volume(home + "/cache/vol");
    if (!volume.mounted()) QUILLMOOR_SKIP_OUTSIDE_CI("cannot mount a tmpfs here");
    dir.write("home/cache/vol/data", "keep");
    const auto moved = trash.moveToTrash(home + "/cache/vol");
    ASSERT_TRUE(moved.error);
    EXPECT_EQ(slurp(home + "/cache/vol/data"), "keep");
    // The one entry is "vol" itself; a leftover ".Trash-" folder would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(home + "/cache"), fs::directory_iterator()), 1);
}

// A folder with a file system mounted somewhere inside would carry the mount into the Trash, where
// emptying can never delete it.
TEST_F(TrashTest, AFolderHoldingAMountIsNotMoved) {
    dir.write("home/project/data/file", "keep");
    MountedVolume volume(home + "/project/data/vol");
    if (!volume.mounted()) QUILLMOOR_SKIP_OUTSIDE_CI("cannot mount a tmpfs here");
    const auto moved = trash.moveToTrash(home + "/project");
    ASSERT_TRUE(moved.error);
    // Unlike removeItem, which deletes what it can and reports EXDEV, a move is refused as a
    // whole: neither the entry nor its info file may appear in the Trash.
    EXPECT_EQ(moved.error->code, EBUSY);
    EXPECT_EQ(moved.error->description,
              "Couldn't move \u201cproject\u201d to the Trash: another file system is mounted "
              "inside it, at \u201c" +
                  home + "/project/data/vol\u201d.");
    EXPECT_EQ(slurp(home + "/project/data/file"), "keep");
    EXPECT_FALSE(exists(home + "/.local/share/Trash/files/project"));
    EXPECT_FALSE(exists(home + "/.local/share/Trash/info/project.trashinfo"));

    // A folder beside it still goes.
    dir.write("home/other/file", "o");
    EXPECT_FALSE(trash.moveToTrash(home + "/other").error);
}

TEST(MountTable, FindsMountPointsStrictlyBelowAFolder) {
    // The fifth field of each line is the mount point, with a space written as the octal escape
    // \040, which has to be decoded before comparing. The last line has too few fields and must be
    // passed over.
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:30 / /home/u/my\\040disk rw - tmpfs tmpfs rw\n"
        "31 22 0:31 /sub /home/u/projects/cache rw - ext4 /dev/sdb1 rw\n"
        "short line\n";
    // Two mounts lie below this folder; the one listed first is expected.
    EXPECT_EQ(mountPointBelow("/home/u", table), "/home/u/my disk");
    EXPECT_EQ(mountPointBelow("/home/u/projects", table), "/home/u/projects/cache");
    EXPECT_EQ(mountPointBelow("/home/u/my disk", table), std::nullopt);  // the folder itself
    EXPECT_EQ(mountPointBelow("/home/u/proj", table), std::nullopt);     // whole components only
    EXPECT_EQ(mountPointBelow("/home/v", table), std::nullopt);
}

TEST_F(TrashTest, ReadsTheDeletionDateOfAnItem) {
    const auto moved = trash.moveToTrash(dir.write("home/a.txt", "a"));
    ASSERT_FALSE(moved.error);
    const auto date = trashInfoDeletionDate(moved.trashed);
    ASSERT_TRUE(date);
    EXPECT_NE(slurp(infoFor(moved.trashed)).find("\nDeletionDate=" + *date + "\n"), std::string::npos);
    // A date such as 2001-02-03T04:05:06 has 10 + 1 + 8 = 19 characters, with no fraction or time
    // zone.
    EXPECT_EQ(date->size(), 19u);
    EXPECT_EQ(moved.deletionDate, *date);
    // The file has left this path, and no info file belongs to it there.
    EXPECT_EQ(trashInfoDeletionDate(home + "/a.txt"), std::nullopt);
}

// The desktop's own tools (trash-cli) read what we trash, and we empty what they trash.
class TrashPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QProcess::execute("trash-list", {"--version"}) != 0)
            QUILLMOOR_SKIP_OUTSIDE_CI("trash-cli is not installed");
        // Set before a test builds its Trash, and inherited by the tools it starts, so both sides
        // work on the same folder. Declared after dir, the variable is restored before the folder
        // goes.
        dataHome_.emplace("XDG_DATA_HOME", dir / "data");
    }
    // A tool that fails to start or runs past 30 seconds gives whatever output it had, so the test
    // fails on the missing text instead of hanging.
    std::string run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(30000);
        return process.readAllStandardOutput().toStdString();
    }

    TempDir dir;
    std::optional<test::ScopedVariable> dataHome_;
};

TEST_F(TrashPeerTest, TrashListSeesOurItemsAndWeEmptyTheirs) {
    const Trash trash;  // the home Trash of $XDG_DATA_HOME
    ASSERT_EQ(trash.homeFolder(), dir / "data/Trash");
    const auto file = dir.write("home/notes.txt", "n");
    const auto folder = dir.mkdir("home/old project");
    ASSERT_FALSE(trash.moveToTrash(file).error);
    ASSERT_FALSE(trash.moveToTrash(folder).error);
    const auto listed = run("trash-list", {});
    // The leading space and the newline pin the whole path, so a longer name that merely contains
    // it would not match.
    EXPECT_NE(listed.find(" " + file + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + folder + "\n"), std::string::npos) << listed;

    const auto theirs = dir.write("home/theirs.log", "t");
    ASSERT_EQ(QProcess::execute("trash-put", {QString::fromStdString(theirs)}), 0);
    const std::string trashed = dir / "data/Trash/files/theirs.log";
    ASSERT_TRUE(exists(trashed));
    EXPECT_TRUE(trash.isInTrash(trashed));
    EXPECT_FALSE(trash.deleteFromTrash(trashed));
    EXPECT_FALSE(exists(trashed));
    // trash-list works from the info files, so this shows that the one written by trash-put went
    // too.
    EXPECT_EQ(run("trash-list", {}).find("theirs.log"), std::string::npos);
}

}  // namespace
}  // namespace quillmoor::platform
