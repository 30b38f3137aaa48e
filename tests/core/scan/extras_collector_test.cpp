// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/scan/extras_builder.h"
#include "core/scan/job_collector.h"

namespace quillmoor {
namespace {

// Feeds made-up folder walks to JobCollector and checks what it gathers: folder sizes, large
// files, totals per file kind, code projects, installers and toolchain pin files. A walk is a
// nested series of enter and leave calls with files in between, and bytes go to the folder that is
// open at that moment. One collector covers one job; ExtrasBuilder merges the collectors and
// finish turns them into the result for the whole scan. No disk is touched, so paths, sizes and
// times are simply given.
constexpr std::int64_t MiB = 1'048'576;
constexpr timespec t0{};

// Feeds a file the way the walk does: bytes into the open folder, name as project marker, file rule.
void file(JobCollector& c, int level, const std::string& path, std::int64_t bytes) {
    // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // the name.
    const auto name = std::string_view(path).substr(path.rfind('/') + 1);
    c.addBytes(bytes);
    // The level is that of the file itself, one more than the open folder: inside /r/big, entered
    // at 1, files are passed with 2.
    c.noteProjectMarker(level, name);
    c.noteFile(name, path, bytes, t0);
}

TEST(FileKind, ByName) {
    // Only the part after the last dot counts, in either case, and a leading dot starts no
    // extension: ".zip" is other. The "Install macOS" name, by contrast, is compared with its
    // capital letter.
    const std::pair<const char*, FileKind> cases[] = {
        {"Movie.MOV", FileKind::video},
        {"archive.tar.gz", FileKind::archive},
        {".zip", FileKind::other},
        {"README", FileKind::other},
        {"trailing.", FileKind::other},
        {"x.abcdefghi", FileKind::other},
        {"Install macOS Sonoma.app", FileKind::installer},
        {"install macOS Sonoma.app", FileKind::other},
        {"photo.JpEg", FileKind::image},
        {"notes.md", FileKind::document},
        {"tool_1.2_amd64.deb", FileKind::installer},
        {"Notes-1.4.16.AppImage", FileKind::other},
        {"notes.appimage", FileKind::other},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(fileKindOf(name), kind) << name;
}

TEST(JobCollector, ThresholdsOfTopFilesAndTreeFolders) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 4096, t0);
    c.enter(1, "/r/big", 0, t0);
    // Exactly 100 MiB, the smallest size that enters topFiles; the next file is one byte short and
    // stays out.
    file(c, 2, "/r/big/exact.mov", 104'857'600);
    file(c, 2, "/r/big/less.mov", 104'857'599);
    c.leave(1, "/r/big");
    c.enter(1, "/r/mib", 0, t0);
    file(c, 2, "/r/mib/a", MiB);
    c.leave(1, "/r/mib");
    c.enter(1, "/r/under", 0, t0);
    file(c, 2, "/r/under/a", MiB - 1);
    c.leave(1, "/r/under");
    c.leave(0, "/r");

    ASSERT_EQ(c.topFiles.size(), 1u);
    EXPECT_EQ(c.topFiles[0].path, "/r/big/exact.mov");
    const std::int64_t total = 4096 + 104'857'600 + 104'857'599 + MiB + MiB - 1;
    // Folders are recorded as they are left, so children come before their parent. /r/under is one
    // byte short of 1 MiB and gets no entry, yet its bytes are part of the total of /r.
    EXPECT_EQ(c.tree, (std::vector<JobCollector::Recorded>{{"/r/big", 209'715'199}, {"/r/mib", MiB}, {"/r", total}}));
    EXPECT_EQ(c.total, total);
    const auto kinds = c.kinds.toMap();
    ASSERT_TRUE(kinds.contains(FileKind::video));
    EXPECT_EQ(kinds.at(FileKind::video).files, 2);
    EXPECT_EQ(kinds.at(FileKind::video).largest->path, "/r/big/exact.mov");
    // The two extensionless files named "a"; both folders' files count here whether or not the
    // folder is recorded.
    EXPECT_EQ(kinds.at(FileKind::other).files, 2);
}

TEST(JobCollector, CodeProjectsAndTheirFiles) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 0, t0);
    file(c, 1, "/r/package.json", 10);  // directly in the root: marks nothing
    c.enter(1, "/r/work", 0, t0);
    c.enter(2, "/r/work/app", 100, t0);
    // Entering .git makes its parent a project, without a separate marker call.
    c.enter(3, "/r/work/app/.git", 1000, t0);
    c.leave(3, "/r/work/app/.git");
    c.enter(3, "/r/work/app/web", 0, t0);
    // This would mark web as a project, but it lies inside app already, so only the outer folder
    // is listed and web's bytes go into it.
    file(c, 4, "/r/work/app/web/package.json", 5);
    file(c, 4, "/r/work/app/web/photo.png", 7000);
    c.leave(3, "/r/work/app/web");
    c.leave(2, "/r/work/app");
    file(c, 2, "/r/work/report.pdf", 300);
    c.leave(1, "/r/work");
    c.enter(1, "/r/.hidden", 0, t0);
    c.enter(2, "/r/.hidden/tool", 0, t0);
    // A marker below a hidden folder makes no project, and the file is not counted among the kinds
    // either.
    file(c, 3, "/r/.hidden/tool/package.json", 1);
    c.leave(2, "/r/.hidden/tool");
    c.leave(1, "/r/.hidden");
    c.leave(0, "/r");

    EXPECT_EQ(c.projects, (std::vector<JobCollector::Recorded>{{"/r/work/app", 100 + 1000 + 5 + 7000}}));
    const auto kinds = c.kinds.toMap();
    EXPECT_FALSE(kinds.contains(FileKind::image));  // inside the project
    EXPECT_EQ(kinds.at(FileKind::document).files, 1);
    EXPECT_EQ(kinds.at(FileKind::other).files, 1);  // the root's package.json
}

TEST(JobCollector, VersionPinFilesAreRecordedWherever) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 0, t0);
    file(c, 1, "/r/.python-version", 1);
    c.enter(1, "/r/app", 0, t0);
    // Makes /r/app a project, to show that pin files are recorded inside projects as well as in
    // the root and in hidden folders. Names must match in full, so the look-alikes below are
    // ignored.
    file(c, 2, "/r/app/.git", 1);
    file(c, 2, "/r/app/rust-toolchain.toml", 1);
    file(c, 2, "/r/app/rust-toolchain", 1);
    file(c, 2, "/r/app/python-version", 1);
    file(c, 2, "/r/app/.python-version.bak", 1);
    file(c, 2, "/r/app/rust-toolchain.toml~", 1);
    c.leave(1, "/r/app");
    c.enter(1, "/r/.hidden", 0, t0);
    file(c, 2, "/r/.hidden/.python-version", 1);
    c.leave(1, "/r/.hidden");
    c.leave(0, "/r");
    EXPECT_EQ(c.toolchainPins, (std::vector<std::string>{"/r/.python-version", "/r/app/rust-toolchain.toml",
                                                         "/r/app/rust-toolchain", "/r/.hidden/.python-version"}));

    // The scan keeps a bounded number of them, however many jobs bring them.
    JobCollector many(0, "", SizeNode::maxDepth);
    many.enter(0, "/m", 0, t0);
    for (std::size_t i = 0; i < maxToolchainPins + 5; ++i)
        file(many, 1, "/m/p" + std::to_string(i) + "/.python-version", 1);
    many.leave(0, "/m");
    EXPECT_EQ(many.toolchainPins.size(), maxToolchainPins);
    ExtrasBuilder b;
    // c comes first and brings four pins, so the second merge can add only maxToolchainPins - 4
    // before the limit is reached. What was merged first is kept.
    b.merge(c, "/r");
    b.merge(many, "/m");
    EXPECT_EQ(b.toolchainPins.size(), maxToolchainPins);
    EXPECT_EQ(b.toolchainPins.front(), "/r/.python-version");
}

TEST(JobCollector, HiddenSystemAndInstallerLocations) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 0, t0);
    c.enter(1, "/r/Library", 0, t0);
    file(c, 2, "/r/Library/film.mp4", 200 * MiB);
    // 100 s plus 500,000,000 ns must come back as 100.5, so fractions of a second are kept. Being
    // inside Library, this installer is listed with counted set to false.
    c.enter(2, "/r/Library/Install macOS X.app", 0, timespec{100, 500'000'000});
    c.leave(2, "/r/Library/Install macOS X.app");
    c.leave(1, "/r/Library");
    c.enter(1, "/r/Install macOS Y.app", 0, timespec{200, 0});
    // The payload is neither a top file nor counted by kind; its bytes become the size of the
    // installer folder around it.
    file(c, 2, "/r/Install macOS Y.app/payload.bin", 150 * MiB);
    c.leave(1, "/r/Install macOS Y.app");
    file(c, 1, "/r/.secret.mov", 120 * MiB);
    c.leave(0, "/r");

    ASSERT_EQ(c.topFiles.size(), 2u);  // film.mp4 and .secret.mov, not the payload
    EXPECT_TRUE(c.kinds.empty());
    ASSERT_EQ(c.installers.size(), 2u);
    EXPECT_EQ(c.installers[0].file.path, "/r/Library/Install macOS X.app");
    EXPECT_FALSE(c.installers[0].counted);
    EXPECT_EQ(c.installers[0].file.modified, Date::fromUnix(100.5));
    EXPECT_EQ(c.installers[1].file.bytes, 150 * MiB);
    EXPECT_TRUE(c.installers[1].counted);

    ExtrasBuilder b;
    b.merge(c, "/r");
    const ScanExtras e = b.finish("/r");
    // finish adds the counted installer to the large files and sorts by size: 200, 150 and 120
    // MiB.
    ASSERT_EQ(e.topFiles.size(), 3u);
    EXPECT_EQ(e.topFiles[0].path, "/r/Library/film.mp4");
    EXPECT_EQ(e.topFiles[1].path, "/r/Install macOS Y.app");
    EXPECT_EQ(e.topFiles[1].kind, FileKind::installer);
    ASSERT_EQ(e.kinds.size(), 1u);
    // Only the installer outside Library is counted. The two films lie in hidden or system places
    // and add no video entry.
    EXPECT_EQ(e.kinds.at(FileKind::installer).files, 1);
}

TEST(JobCollector, EqualSizesKeepTheFirstAsLargest) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 0, t0);
    file(c, 1, "/r/b.txt", 50);
    file(c, 1, "/r/a.txt", 50);
    c.leave(0, "/r");
    // b.txt was seen first; a later file of the same size does not replace it, even with a name
    // that sorts earlier.
    EXPECT_EQ(c.kinds.toMap().at(FileKind::document).largest->path, "/r/b.txt");
}

TEST(ExtrasBuilder, ProjectSplitOverJobsCountsWholeAndDropsItsJobsKinds) {
    // Job of depth 1 for /r/proj (a project); its sub-folder /r/proj/src walked as a job of depth 2.
    JobCollector proj(1, "proj", SizeNode::maxDepth);
    proj.enter(0, "/r/proj", 4096, t0);
    file(proj, 1, "/r/proj/package.json", 4096);
    // Only the name of the sub-folder is reported here, because its contents belong to the other
    // job. "src" itself marks nothing; package.json does.
    proj.noteProjectMarker(1, "src");
    proj.leave(0, "/r/proj");
    JobCollector src(2, "proj/src", SizeNode::maxDepth);
    src.enter(0, "/r/proj/src", 4096, t0);
    file(src, 1, "/r/proj/src/movie.mp4", 3 * MiB);
    src.leave(0, "/r/proj/src");
    JobCollector root(0, "", SizeNode::maxDepth);
    root.enter(0, "/r", 4096, t0);
    file(root, 1, "/r/notes.txt", 4096);
    root.leave(0, "/r");

    ExtrasBuilder b;
    // The sub-folder is merged before the job that holds the project marker, so the builder cannot
    // yet know that movie.mp4 lies in a project. The result must not depend on the order in which
    // jobs finish.
    b.merge(src, "/r/proj/src");
    b.merge(root, "/r");
    b.merge(proj, "/r/proj");
    const ScanExtras e = b.finish("/r");
    // 4096 each for the two folders and package.json, plus the film: 3,158,016 bytes.
    const std::int64_t projBytes = 4096 + 4096 + 4096 + 3 * MiB;
    EXPECT_EQ(e.codeProjectCount, 1);
    EXPECT_EQ(e.codeProjects, projBytes);
    EXPECT_EQ(e.kinds.size(), 1u);
    EXPECT_EQ(e.kinds.at(FileKind::document).files, 1);
    // 8192 is the root folder plus notes.txt. /r/proj holds only 8192 bytes of its own and reaches
    // 1 MiB through src, so sizes must be summed across jobs before small folders are dropped.
    EXPECT_EQ(e.tree.bytes, 8192 + projBytes);
    ASSERT_EQ(e.tree.children.size(), 1u);
    EXPECT_EQ(e.tree.children[0].path, "/r/proj");
    EXPECT_EQ(e.tree.children[0].children.at(0).path, "/r/proj/src");
}

TEST(ExtrasBuilder, TopFilesAreTrimmedToTheLargestThousand) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 0, t0);
    // Sizes grow with i from exactly 100 MiB, so all 2001 files qualify and f2000 is the largest.
    for (int i = 0; i < 2001; ++i) file(c, 1, "/r/f" + std::to_string(i) + ".bin", 104'857'600 + i);
    c.leave(0, "/r");
    ExtrasBuilder b;
    b.merge(c, "/r");
    // The list is already cut and sorted after merge, before finish runs. f2000 down to f1001 are
    // the thousand that remain.
    EXPECT_EQ(b.topFiles.size(), 1000u);
    EXPECT_EQ(b.topFiles.front().path, "/r/f2000.bin");
    const ScanExtras e = b.finish("/r");
    EXPECT_EQ(e.topFiles.size(), 1000u);
    EXPECT_EQ(e.topFiles.back().path, "/r/f1001.bin");
}

TEST(ExtrasBuilder, NothingOfOneMiBGivesTheRootAlone) {
    JobCollector c(0, "", SizeNode::maxDepth);
    c.enter(0, "/r", 4096, t0);
    c.enter(1, "/r/a", 4096, t0);
    c.leave(1, "/r/a");
    c.leave(0, "/r");
    ExtrasBuilder b;
    b.merge(c, "/r");
    // Both folders add 4096 and stay far below 1 MiB. /r/a gets no node, but the root is always
    // given, with the bytes of both.
    EXPECT_EQ(b.finish("/r").tree, (SizeNode{"/r", 8192, {}}));
}

}  // namespace
}  // namespace quillmoor
