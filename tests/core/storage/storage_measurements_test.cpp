// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/scan/scan_test_support.h"
#include "core/storage/storage_model.h"
#include "test_support/private_mounts.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

constexpr std::int64_t MiB = 1 << 20;

// A file of real (non-sparse) data, so its allocated size is about its length.
std::string writeBytes(const test::TempDir& dir, const std::string& relative, std::int64_t length) {
    const std::string path = dir.write(relative);
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(64 * 1024, 'q');
    for (std::int64_t left = length; left > 0; left -= static_cast<std::int64_t>(chunk.size()))
        out.write(chunk.data(), std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
    return path;
}

// Measuring places that look at nothing outside the fixture.
SystemPlaces fixturePlaces(const test::TempDir& dir) {
    SystemPlaces places;
    places.homeTrash = ".local/share/Trash";
    places.strictLogs.clear();
    places.volumeLogs.clear();
    places.systemFolders.clear();
    places.systemBytesFile = dir / "state/system-bytes.json";
    places.bootIDFile = dir / "state/boot_id";
    return places;
}

std::int64_t piecesSum(const PieceMeasurements& m) {
    std::int64_t sum = 0;
    for (const auto& [id, bytes] : m.pieces) sum += bytes.value_or(0);
    return sum;
}

// A Linux home as a developer keeps it: every claimed kind of folder, each over the size tree's
// 1 MiB threshold, plus documents that nothing else claims.
TEST(StorageOnLinuxHome, EveryWalkedByteLandsInExactlyOneCategory) {
    test::TempDir home;
    const std::int64_t size = MiB + MiB / 4;
    for (const char* path :
         {"Documents/report.pdf", "Music/song.mp3", ".hidden-notes/n.txt", "go/src/app/main.go",
          ".cache/thumbnails/a.png", ".local/share/containers/storage/layer", ".local/share/Trash/files/old.iso",
          ".local/share/app/data.db", ".config/app/settings", ".var/app/org.example.App/data/f",
          ".cargo/registry/crate", ".android/avd/Pixel.img", ".android/cache/x", "go/pkg/mod/m",
          ".thunderbird/profile/mail", "VirtualBox VMs/vm.vdi", ".local/share/backgrounds/w.jpg", "miniconda3/pkgs/p"})
        writeBytes(home, path, size);

    const auto outcome = test::runScan(test::makeWalker(home.path()));
    ASSERT_TRUE(outcome.finished);
    const SizeNode& tree = outcome.finished->extras.tree;
    const std::int64_t homeBytes = outcome.finished->summary.bytes;
    ASSERT_EQ(homeBytes, test::duBytes(home.path()));

    const SystemPlaces places = fixturePlaces(home);
    const PieceMeasurements measured = StorageModel::measurePieces(home.path(), tree, true, places);
    const std::int64_t documents = StorageModel::documents(homeBytes, tree, *places.homeTrash);
    const std::int64_t developer = StorageModel::developer(tree);
    const std::int64_t trash = StorageModel::nodeBytes(tree, ".local/share/Trash");
    ASSERT_TRUE(measured.appData);
    for (const auto& [id, bytes] : measured.pieces) ASSERT_TRUE(bytes) << toString(id);

    // The Trash is System Data that no piece explains.
    EXPECT_EQ(documents + *measured.appData + developer + piecesSum(measured) + trash, homeBytes);
    // Each kind got its own folders, not its neighbours'.
    EXPECT_GE(*measured.pieces.at(PieceID::dockerVMs), 2 * size);
    EXPECT_GE(*measured.pieces.at(PieceID::simulators), size);
    EXPECT_GE(*measured.pieces.at(PieceID::caches), size);
    EXPECT_GE(*measured.pieces.at(PieceID::wallpapers), size);
    EXPECT_GE(*measured.pieces.at(PieceID::mailMessages), size);
    EXPECT_GE(developer, 4 * size);
    EXPECT_LT(developer, 5 * size);
    EXPECT_GE(*measured.appData, 3 * size);
    EXPECT_LT(*measured.appData, 4 * size);
    EXPECT_GE(documents, 4 * size);
    EXPECT_LT(documents, 5 * size);

    // On a volume holding only this home, the categories add up to what is used and none exceeds it.
    StorageInputs in;
    in.volumeTotal = 10 * homeBytes;
    in.volumeUsed = homeBytes;
    in.appData = measured.appData;
    in.documents = documents;
    in.developer = developer;
    in.pieceSizes = measured.pieces;
    const StorageSnapshot snapshot = StorageModel::build(in);
    std::int64_t categorised = 0;
    for (const auto& c : snapshot.categories) {
        if (c.id == CategoryID::free) continue;
        EXPECT_LE(c.bytes, snapshot.used) << toString(c.id);
        categorised += c.bytes;
    }
    EXPECT_EQ(categorised, snapshot.used);
    EXPECT_EQ(snapshot.pieces.back().bytes, trash);
}

// Folders under the size tree's 1 MiB threshold: the walk reports each claimed folder's total,
// so caches, app data and developer folders of a few kilobytes leave Documents too, and files in
// claimed folders that are not hidden ("VirtualBox VMs", "snap") count as no kind of the user's.
// The reserved blocks are their own piece: the rest of System Data is only what is unexplained.
TEST(StorageOnLinuxHome, SmallClaimedFoldersLeaveDocumentsAndTheReserveIsItsOwnPiece) {
    test::TempDir home;
    const std::int64_t small = 24 * 1024;
    for (const char* path : {"Documents/report.pdf", ".cache/fontconfig/c", ".config/app/settings", "go/pkg/mod/m",
                             ".local/share/evolution/mail/inbox", ".local/share/app/db", "snap/tool/common/f",
                             "VirtualBox VMs/film.mkv", "snap/tool/image.iso", ".android/avd/x.img"})
        writeBytes(home, path, small);

    Walker walker = test::makeWalker(home.path());
    walker.claimed = StorageModel::claimedFolders(".local/share/Trash");
    const auto outcome = test::runScan(walker);
    ASSERT_TRUE(outcome.finished);
    const ScanExtras& extras = outcome.finished->extras;
    const std::int64_t homeBytes = outcome.finished->summary.bytes;
    ASSERT_EQ(homeBytes, test::duBytes(home.path()));
    EXPECT_TRUE(extras.tree.children.empty());  // all of them below the tree's threshold

    for (const char* folder : {".cache", ".config", "go/pkg", ".local/share", ".local/share/evolution/mail", "snap",
                               "VirtualBox VMs", ".android/avd", ".android"})
        EXPECT_EQ(extras.claimed.at(folder), test::duBytes(home / folder)) << folder;
    EXPECT_FALSE(extras.claimed.contains(".cargo"));  // not there: not reported

    const SystemPlaces places = fixturePlaces(home);
    const PieceMeasurements measured = StorageModel::measurePieces(home.path(), extras, true, places);
    EXPECT_EQ(measured.pieces.at(PieceID::caches), test::duBytes(home / ".cache"));
    EXPECT_EQ(measured.pieces.at(PieceID::mailMessages), test::duBytes(home / ".local/share/evolution/mail"));
    EXPECT_EQ(StorageModel::developer(extras),
              test::duBytes(home / "go/pkg") + test::duBytes(home / ".android") - test::duBytes(home / ".android/avd"));

    std::int64_t elsewhere = 0;
    for (const std::string& folder : StorageModel::countedElsewhere(".local/share/Trash"))
        if (std::filesystem::exists(home / folder)) elsewhere += test::duBytes(home / folder);
    const std::int64_t documents = StorageModel::documents(homeBytes, extras, *places.homeTrash);
    EXPECT_EQ(documents, homeBytes - elsewhere);
    EXPECT_GT(StorageModel::documents(homeBytes, extras.tree, *places.homeTrash), documents);  // the tree alone

    // The user's own kinds: the document only, not the film and the image in claimed folders.
    EXPECT_EQ(extras.kinds.size(), 1u);
    EXPECT_TRUE(extras.kinds.contains(FileKind::document));

    // A volume holding only this home and a reserve of 5 MiB.
    const std::int64_t reserve = 5 * MiB;
    StorageInputs in;
    in.volumeTotal = 100 * MiB;
    in.volumeUsed = homeBytes + reserve;
    in.appData = measured.appData;
    in.documents = documents;
    in.developer = StorageModel::developer(extras);
    in.pieceSizes = measured.pieces;
    in.pieceSizes[PieceID::reserved] = reserve;
    const StorageSnapshot snapshot = StorageModel::build(in);
    std::int64_t categorised = 0;
    for (const auto& c : snapshot.categories)
        if (c.id != CategoryID::free) categorised += c.bytes;
    EXPECT_EQ(categorised, snapshot.used);
    ASSERT_EQ(snapshot.pieces.size(), allPieceIDs.size());
    EXPECT_EQ(snapshot.pieces[6], (SystemPiece{PieceID::reserved, reserve, false}));
    EXPECT_EQ(snapshot.pieces.back(), (SystemPiece{PieceID::unexplained, 0, false}));  // nothing left unexplained
}

// Without access, the protected places make their piece (or the app data) unmeasured; the
// containers are judged by their marker file.
TEST(StorageMeasurePieces, ProtectedPlacesNeedAccess) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        bool docker, mail, logs, appData;
    };
    const Case cases[] = {
        {"nothing protected", {"Library/Caches/x"}, true, true, true, true},
        {"mail folder", {"Library/Mail/V10/x"}, true, false, true, true},
        {"device backups", {"Library/Application Support/MobileSync/x"}, true, true, false, true},
        {"marked docker container",
         {"Library/Containers/com.docker.docker/.com.apple.containermanagerd.metadata.plist"},
         false,
         true,
         true,
         false},
        {"other marked container",
         {"Library/Group Containers/group.x/.com.apple.containermanagerd.metadata.plist"},
         true,
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        test::TempDir home;
        for (const auto& path : c.present) home.write(path);
        const SizeNode tree{home.path(), 0, {}};
        const SystemPlaces places = fixturePlaces(home);
        const auto without = StorageModel::measurePieces(home.path(), tree, false, places);
        EXPECT_EQ(without.pieces.at(PieceID::dockerVMs).has_value(), c.docker) << c.name;
        EXPECT_EQ(without.pieces.at(PieceID::mailMessages).has_value(), c.mail) << c.name;
        EXPECT_EQ(without.pieces.at(PieceID::logsBackups).has_value(), c.logs) << c.name;
        EXPECT_EQ(without.appData.has_value(), c.appData) << c.name;
        EXPECT_EQ(without.pieces.at(PieceID::caches), 0) << c.name;  // missing from the tree: 0, measured
        const auto with = StorageModel::measurePieces(home.path(), tree, true, places);
        for (const auto& [id, bytes] : with.pieces) EXPECT_EQ(bytes, 0) << c.name << " " << toString(id);
        EXPECT_EQ(with.appData, 0) << c.name;
    }
}

TEST(StorageMeasurePieces, SystemLogsCountOnlyOnTheHomesVolume) {
    test::TempDir dir;
    const std::string home = dir.mkdir("home");
    writeBytes(dir, "var/log/syslog", 64 * 1024);
    const SizeNode tree{home, 0, {}};
    SystemPlaces places = fixturePlaces(dir);
    places.volumeLogs = {dir / "var/log", dir / "missing"};
    // Logs on another file system (a memory file system here) are not on the disk being explained.
    char other[] = "/dev/shm/quillmoor-logs-XXXXXX";
    if (::mkdtemp(other)) {
        std::ofstream(std::string(other) + "/log") << std::string(64 * 1024, 'x');
        places.volumeLogs.push_back(other);
    }
    EXPECT_EQ(StorageModel::measurePieces(home, tree, true, places).pieces.at(PieceID::logsBackups),
              test::duBytes(dir / "var/log"));
    std::filesystem::remove_all(other);
    // The strict folders must be readable (or missing) for the piece to count as measured.
    places.strictLogs = {dir / "missing", dir / "var/log/syslog"};  // a file cannot be opened as a folder
    EXPECT_EQ(StorageModel::measurePieces(home, tree, true, places).pieces.at(PieceID::logsBackups), std::nullopt);
}

SizeNode node(const std::string& path, std::int64_t bytes, std::vector<SizeNode> children = {}) {
    return SizeNode{path, bytes, std::move(children)};
}

TEST(StorageMeasurePieces, AppDataLeavesOutWhatPiecesCount) {
    constexpr std::int64_t GB = 1'000'000'000;
    test::TempDir home;
    const auto tree = [&](std::int64_t backups) {
        const std::string l = home.path() + "/Library";
        return node(home.path(), 0,
                    {node(l, 0,
                          {node(l + "/Application Support", 10 * GB,
                                {node(l + "/Application Support/com.apple.wallpaper", GB,
                                      {node(l + "/Application Support/com.apple.wallpaper/aerials", GB)}),
                                 node(l + "/Application Support/MobileSync", backups)}),
                           node(l + "/Containers", 3 * GB, {node(l + "/Containers/com.docker.docker", 3 * GB)})})});
    };
    const SystemPlaces places = fixturePlaces(home);
    // 13 GB of app-data folders less 3 GB of containers, 1 GB of wallpapers, 2 GB of backups.
    EXPECT_EQ(StorageModel::measurePieces(home.path(), tree(2 * GB), true, places).appData, 7 * GB);
    EXPECT_EQ(StorageModel::measurePieces(home.path(), tree(20 * GB), true, places).appData, 0);
}

TEST(StorageAllocated, CountsEachFileOnceAndTellsMissingFromUnreadable) {
    test::TempDir dir;
    const std::string one = writeBytes(dir, "tree/a/one", 64 * 1024);
    ASSERT_EQ(::link(one.c_str(), (dir / "tree/b-link").c_str()), 0);
    writeBytes(dir, "tree/two", 64 * 1024);
    writeBytes(dir, "tree/a/three", 64 * 1024);
    ::symlink("/usr", (dir / "tree/not-followed").c_str());

    const auto recursive = StorageModel::allocated(dir / "tree", true);
    EXPECT_EQ(recursive, test::duBytes(dir / "tree"));
    // Not recursive: the folder, its direct files and the subfolder's own entry, not what is inside.
    const auto flat = StorageModel::allocated(dir / "tree", false);
    ASSERT_TRUE(flat);
    EXPECT_LT(*flat, *recursive);
    EXPECT_GE(*flat, 64 * 1024);

    EXPECT_EQ(StorageModel::allocated(dir / "missing", true), 0);
    EXPECT_EQ(StorageModel::allocated(one, true), std::nullopt);  // a file, not a folder
    if (::geteuid() != 0) {                                       // root reads every folder
        const std::string closed = dir.mkdir("closed");
        ::chmod(closed.c_str(), 0);
        EXPECT_EQ(StorageModel::allocated(closed, true), std::nullopt);
        ::chmod(closed.c_str(), 0700);
    }
}

// A folder bound inside one of its own folders: the walk and the threads it hands parts to count
// each folder once.
TEST(StorageAllocated, AFolderMetAgainThroughABindMountCountsOnce) {
    QUILLMOOR_WITH_PRIVATE_MOUNTS();
    test::TempDir dir;
    writeBytes(dir, "tree/two", 64 * 1024);
    writeBytes(dir, "tree/a/one", 64 * 1024);
    writeBytes(dir, "tree/a/b/three", 64 * 1024);
    const auto before = StorageModel::allocated(dir / "tree", true);
    ASSERT_TRUE(before);
    test::BindMount loop(dir / "tree", dir / "tree/a/loop");
    ASSERT_TRUE(loop.mounted());
    EXPECT_EQ(StorageModel::allocated(dir / "tree", true), before);
}

TEST(StorageSystemBytes, WalksOncePerBootOnTheHomeVolumeOnly) {
    test::TempDir dir;
    const std::string home = dir.mkdir("home");
    writeBytes(dir, "os/usr/lib/libx.so", 256 * 1024);
    SystemPlaces places = fixturePlaces(dir);
    places.systemFolders = {dir / "os/usr", dir / "os/missing", "/proc"};  // /proc: another file system
    dir.write("state/boot_id", "boot-1\n");

    const std::int64_t first = StorageModel::systemBytes(home, places);
    EXPECT_EQ(first, test::duBytes(dir / "os/usr"));
    // Same boot: the kept figure, without walking again.
    writeBytes(dir, "os/usr/lib/liby.so", 256 * 1024);
    EXPECT_EQ(StorageModel::systemBytes(home, places), first);
    // A new boot walks again.
    dir.write("state/boot_id", "boot-2\n");
    const std::int64_t second = StorageModel::systemBytes(home, places);
    EXPECT_EQ(second, test::duBytes(dir / "os/usr"));
    EXPECT_GT(second, first);
    // A walk past its deadline keeps the previous figure.
    dir.write("state/boot_id", "boot-3\n");
    places.systemWalkSeconds = 0;
    for (int i = 0; i < 1100; ++i) dir.write("os/usr/share/f" + std::to_string(i));
    EXPECT_EQ(StorageModel::systemBytes(home, places), second);
    EXPECT_NE(second, test::duBytes(dir / "os/usr"));
    // ...and is not kept for the boot: with time enough the next measurement walks again.
    places.systemWalkSeconds = 30;
    EXPECT_EQ(StorageModel::systemBytes(home, places), test::duBytes(dir / "os/usr"));
}

TEST(StorageSystemBytes, AFirstWalkPastItsDeadlineShowsWhatItReachedAndKeepsNothing) {
    test::TempDir dir;
    const std::string home = dir.mkdir("home");
    for (int i = 0; i < 1100; ++i) writeBytes(dir, "os/usr/share/f" + std::to_string(i), 4096);
    SystemPlaces places = fixturePlaces(dir);
    places.systemFolders = {dir / "os/usr"};
    dir.write("state/boot_id", "boot-1\n");
    places.systemWalkSeconds = 0;
    EXPECT_LE(StorageModel::systemBytes(home, places), test::duBytes(dir / "os/usr"));
    places.systemWalkSeconds = 30;
    EXPECT_EQ(StorageModel::systemBytes(home, places), test::duBytes(dir / "os/usr"));
}

TEST(StorageSystemBytes, ACorruptKeptFigureIsWalkedAgainAndNeverTheUsedBytesOfRoot) {
    test::TempDir dir;
    const std::string home = dir.mkdir("home");
    SystemPlaces places = fixturePlaces(dir);
    places.systemFolders = {"/proc"};  // never on the home's volume
    dir.write("state/boot_id", "b\n");
    for (const char* stored : {R"({"bootID":"b","bytes":"lots"})", "not json", R"({"bootID":"b","bytes":-5})"}) {
        dir.write("state/system-bytes.json", stored);
        EXPECT_EQ(StorageModel::systemBytes(home, places), 0) << stored;
    }
}

TEST(StorageSnapshots, CountsOnlyLinesNamingASnapshot) {
    EXPECT_EQ(
        StorageModel::countSnapshotLines("Snapshots for disk /:\ncom.apple.TimeMachine.2024-01-01-000000.local\n\n"
                                         "com.apple.TimeMachine.2024-01-02-000000.local\n"
                                         "  com.apple.TimeMachine.indented\n"),
        2);
    EXPECT_EQ(StorageModel::countSnapshotLines(""), 0);
    EXPECT_EQ(StorageModel::countSnapshotLines("com.apple.TimeMachine\xff\xfe"), 1);
    EXPECT_EQ(StorageModel::localSnapshotCount(), 0);  // no snapshot tool on this system
}

}  // namespace
}  // namespace quillmoor
