// SPDX-License-Identifier: GPL-3.0-or-later
// The walker's totals against du and find on a tree with every awkward kind of entry. Runs as an
// unprivileged user (re-executed in a child when the tests run as root) so that the unreadable
// folder really is unreadable.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/file_ops.h"
#include "scan_test_support.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

constexpr uid_t nobodyID = 65534;

void writeBytes(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string chunk(size, 'x');
    ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ::close(fd);
}

void makeDir(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

// The fixture: hard links across jobs and within one, symbolic links (to a folder, to "/",
// dangling, a loop, to a file), an unreadable folder, a sparse file, an empty folder, names that
// are not UTF-8, a chain deeper than the traversal keeps descriptors for, and a split cache folder.
void buildFixture(const std::string& root) {
    makeDir(root + "/a");
    makeDir(root + "/b");
    writeBytes(root + "/a/data.bin", 20000);
    writeBytes(root + "/a/small.txt", 10);
    ASSERT_EQ(::link((root + "/a/data.bin").c_str(), (root + "/b/link-to-data").c_str()), 0);
    ASSERT_EQ(::link((root + "/a/data.bin").c_str(), (root + "/a/second-link").c_str()), 0);
    ASSERT_EQ(::symlink("a", (root + "/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("/", (root + "/to-root").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (root + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (root + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink("a/data.bin", (root + "/to-file").c_str()), 0);

    makeDir(root + "/locked");
    writeBytes(root + "/locked/secret", 50000);
    makeDir(root + "/locked/inner");
    ASSERT_EQ(::chmod((root + "/locked").c_str(), 0), 0);

    const int sparse = ::open((root + "/b/sparse.img").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(sparse, 0);
    ASSERT_EQ(::ftruncate(sparse, 64 << 20), 0);
    ASSERT_EQ(::pwrite(sparse, "z", 1, 32 << 20), 1);
    ::close(sparse);

    makeDir(root + "/empty");
    makeDir(root + "/bad\xff\xfe-name");
    writeBytes(root + "/bad\xff\xfe-name/caf\xe9.txt", 5000);
    writeBytes(root + "/\x80\x81", 1);

    std::string deep = root + "/deep";
    for (int i = 0; i < 45; ++i) {
        makeDir(deep);
        writeBytes(deep + "/f", 100);
        deep += "/d";
    }

    for (const char* p : {"/Library", "/Library/Caches", "/Library/Caches/one", "/Library/Caches/two", "/Library/Logs",
                          "/Library/Logs/x"}) {
        makeDir(root + p);
    }
    writeBytes(root + "/Library/Caches/one/c", 9000);
    writeBytes(root + "/Library/Caches/two/c", 9000);
    writeBytes(root + "/Library/Logs/x/log", 3000);
}

std::int64_t findCount(const std::string& root) {
    // Non-folders, each inode once.
    const auto out =
        commandOutput("find '" + root + "' -xdev ! -type d -printf '%D:%i\\n' 2>/dev/null | sort -u | wc -l");
    return std::stoll(out);
}

ScanSummary summaryOf(const std::string& root, int jobs) {
    Walker walker = makeWalker(root);
    walker.jobLimit = jobs;
    const auto outcome = runScan(walker);
    EXPECT_TRUE(outcome.finished);
    // The size tree's root holds the same total, however the jobs were split.
    if (outcome.finished) {
        EXPECT_EQ(outcome.finished->extras.tree.bytes, outcome.finished->summary.bytes);
    }
    return outcome.finished ? outcome.finished->summary : ScanSummary{};
}

TEST(WalkerDu, MatchesDuAndFindWithOneAndManyJobs) {
    if (::getuid() == 0) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyID) != 0 || ::setuid(nobodyID) != 0) ::_exit(3);
            char self[PATH_MAX] = {};
            if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) ::_exit(4);
            char filter[] = "--gtest_filter=WalkerDu.MatchesDuAndFindWithOneAndManyJobs";
            char* argv[] = {self, filter, nullptr};
            ::execv(self, argv);
            ::_exit(5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed";
        return;
    }

    TempDir dir;
    const std::string root = dir / "home";
    makeDir(root);
    buildFixture(root);
    if (HasFatalFailure()) return;

    const std::int64_t du = duBytes(root);
    const std::int64_t files = findCount(root);
    ASSERT_GT(du, 0);

    for (const int jobs : {1, 2, 16}) {
        SCOPED_TRACE(jobs);
        const ScanSummary s = summaryOf(root, jobs);
        EXPECT_EQ(s.bytes, du);
        EXPECT_EQ(s.files, files);
        EXPECT_EQ(s.inaccessible, 1);  // the locked folder
    }

    // A root given as a symbolic link is followed: the same tree, not one link entry.
    const std::string link = dir / "home-link";
    ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);
    const ScanSummary viaLink = summaryOf(link, 4);
    EXPECT_EQ(viaLink.bytes, du);
    EXPECT_EQ(viaLink.files, files);
}

// A cache folder 20,000 folders deep: paths ten times PATH_MAX. The walk reaches every folder
// through descriptors, counts what du counts, and the caches rule's finding holds all of it.
TEST(WalkerDu, ATreeDeeperThanPathMaxIsWalkedWhole) {
    TempDir dir;
    const std::string root = dir / "home";
    ASSERT_TRUE(makeDeepTree(root + "/.cache/deep", 20'000));
    const std::int64_t du = duBytes(root);
    const std::int64_t cache = duBytes(root + "/.cache/deep");
    for (const int jobs : {1, 8}) {
        SCOPED_TRACE(jobs);
        Walker walker = makeWalker(root, {makeRule("caches", {".cache/*"})});
        walker.jobLimit = jobs;
        const auto outcome = runScan(walker);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.finished->summary.bytes, du);
        EXPECT_EQ(outcome.finished->summary.files, 2'000);
        EXPECT_EQ(outcome.finished->summary.inaccessible, 0);
        std::vector<Hit> hits;
        for (const auto& batch : outcome.batches) hits.insert(hits.end(), batch.hits.begin(), batch.hits.end());
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].bytes, cache);
    }
    EXPECT_FALSE(platform::removeItem(root + "/.cache/deep", {}));
}

}  // namespace
}  // namespace quillmoor::test
