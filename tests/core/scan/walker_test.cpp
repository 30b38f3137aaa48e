// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "scan_test_support.h"
#include "test_support/ci.h"
#include "test_support/private_mounts.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

// Checks the stream contract: batches with non-decreasing counts, periodic ones only when
// something changed, a final batch equal to the summary, then `finished` and nothing after it.
void expectStreamContract(const ScanOutcome& outcome) {
    ASSERT_TRUE(outcome.finished);
    ASSERT_FALSE(outcome.batches.empty());
    EXPECT_FALSE(outcome.eventAfterFinished);
    ScanProgress previous;
    for (std::size_t i = 0; i < outcome.batches.size(); ++i) {
        const auto& b = outcome.batches[i];
        EXPECT_GE(b.progress.files, previous.files);
        EXPECT_GE(b.progress.bytes, previous.bytes);
        EXPECT_GE(b.progress.inaccessible, previous.inaccessible);
        if (i + 1 < outcome.batches.size()) {
            EXPECT_TRUE(!b.hits.empty() || b.progress != previous) << "batch " << i;
        }
        previous = b.progress;
    }
    const auto& s = outcome.finished->summary;
    EXPECT_EQ((ScanProgress{s.files, s.bytes, s.inaccessible}), outcome.batches.back().progress);
    EXPECT_GE(s.duration, 0.0);
}

const Hit* hitAt(const std::vector<Hit>& hits, const std::string& path) {
    const auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.path == path; });
    return it == hits.end() ? nullptr : &*it;
}

TEST(Walker, EmptyFolderEndsWithOneBatchOfItsOwnSizeThenFinished) {
    TempDir dir;
    const auto outcome = runScan(makeWalker(dir.path()));
    expectStreamContract(outcome);
    EXPECT_EQ(outcome.batches.back().progress, (ScanProgress{0, allocatedSize(dir.path()), 0}));
    EXPECT_TRUE(outcome.hits().empty());
    EXPECT_EQ(outcome.finished->extras.tree, (SizeNode{dir.path(), allocatedSize(dir.path()), {}}));
}

TEST(Walker, MissingRootGivesANormalStreamWithOneInaccessible) {
    TempDir dir;
    WarningCapture warnings;
    const auto outcome = runScan(makeWalker(dir / "missing"));
    expectStreamContract(outcome);
    EXPECT_EQ(warnings.count("quillmoor.scan", "No such file or directory"), 1);
    EXPECT_EQ(outcome.finished->summary.files, 0);
    EXPECT_EQ(outcome.finished->summary.bytes, 0);
    EXPECT_EQ(outcome.finished->summary.inaccessible, 1);
}

TEST(Walker, MatchedFolderSumsItsSubtreeIntoOneHitAndFilesHitOnTheirOwn) {
    TempDir dir;
    dir.write("Library/Caches/com.example/a.log", std::string(9000, 'a'));
    dir.write("Library/Caches/com.example/deep/b.log", std::string(3000, 'b'));
    dir.write("Library/Caches/other/c.txt", "c");
    dir.write("notes/x.log", std::string(5000, 'x'));
    dir.write("y.log", "y");
    const std::string target(20000, 't');
    dir.write("big.dat", target);
    ASSERT_EQ(::symlink((dir / "big.dat").c_str(), (dir / "notes/link.log").c_str()), 0);

    const auto outcome = runScan(makeWalker(
        dir.path(), {makeRule("appCaches", {"Library/Caches/com.example"}), makeRule("logs", {"**/*.log"})}));
    expectStreamContract(outcome);
    const auto hits = outcome.hits();

    const Hit* folder = hitAt(hits, dir / "Library/Caches/com.example");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isDirectory);
    EXPECT_EQ(folder->ruleID, "appCaches");
    EXPECT_EQ(folder->bytes, duBytes(dir / "Library/Caches/com.example"));
    EXPECT_EQ(hitAt(hits, dir / "Library/Caches/com.example/a.log"), nullptr);  // inside a matched folder

    const Hit* file = hitAt(hits, dir / "notes/x.log");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isDirectory);
    EXPECT_EQ(file->bytes, allocatedSize(dir / "notes/x.log"));
    EXPECT_NE(hitAt(hits, dir / "y.log"), nullptr);           // directly in the root: one component
    EXPECT_EQ(hitAt(hits, dir / "notes/link.log"), nullptr);  // links are counted, never matched
    EXPECT_EQ(hits.size(), 3u);
    EXPECT_EQ(outcome.finished->summary.bytes, duBytes(dir.path()));
}

// A clean takes only what lies in folders the user may change: a deleted item entry by entry (an
// entry that stays keeps the folders above it, so only the files that may go count), an item
// moved to the Trash whole or not at all. Root may change every folder, so the case runs as nobody.
TEST(Walker, HitsTellWhatLiesInFoldersTheUserMayNotChange) {
    if (const auto status = rerunAsNobody()) {
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root may change every folder, and there is no user nobody");
    TempDir dir;
    const std::string blob(9000, 'b');
    dir.write(".cache/locked/sub/a.bin", blob);
    dir.write(".cache/locked/sub/b.bin", blob);
    dir.write(".cache/partly/free.bin", blob);
    dir.write(".cache/partly/sub/kept.bin", blob);
    dir.write(".cache/open/sub/a.bin", blob);
    dir.write("logs/old.log", blob);
    dir.write("keep/one.log", blob);
    dir.write("Stuck/Old/x", blob);
    dir.write("Movable/Old/sub/x", blob);
    for (const char* folder : {".cache/locked/sub", ".cache/partly/sub", "logs", "Stuck", "Movable/Old/sub"}) {
        ASSERT_EQ(::chmod((dir / folder).c_str(), 0555), 0) << folder;
    }
    Rule trash = makeRule("moved", {"Stuck/Old", "Movable/Old"});
    trash.action = CleanAction::trash;
    Rule deleted = makeRule("caches", {".cache/*", "logs/*.log", "keep/*.log"});
    deleted.action = CleanAction::deleteRegenerable;
    const auto outcome = runScan(makeWalker(dir.path(), {deleted, trash}));
    const auto hits = outcome.hits();

    const struct {
        const char* path;
        std::int64_t unremovable;
    } cases[] = {
        {".cache/locked", duBytes(dir / ".cache/locked")},
        {".cache/partly", duBytes(dir / ".cache/partly") - allocatedSize(dir / ".cache/partly/free.bin")},
        {".cache/open", 0},
        {"logs/old.log", allocatedSize(dir / "logs/old.log")},
        {"keep/one.log", 0},
        {"Stuck/Old", duBytes(dir / "Stuck/Old")},
        {"Movable/Old", 0},
    };
    for (const auto& c : cases) {
        const Hit* hit = hitAt(hits, dir / c.path);
        ASSERT_NE(hit, nullptr) << c.path;
        EXPECT_EQ(hit->unremovableBytes, c.unremovable) << c.path;
        EXPECT_EQ(hit->bytes, hit->isDirectory ? duBytes(dir / c.path) : allocatedSize(dir / c.path)) << c.path;
    }
}

// Reads a scan to its end, cancelling it once it has counted more than `limit` files: a walk that
// goes round and round ends with the test's failure instead of holding up the run.
ScanOutcome drainAtMost(AsyncStream<ScanEvent>& stream, std::int64_t limit) {
    ScanOutcome out;
    bool cancelled = false;
    while (auto event = stream.nextBlocking()) {
        if (auto* batch = std::get_if<ScanBatch>(&*event)) {
            if (batch->progress.files > limit && !cancelled) {
                ADD_FAILURE() << "the scan did not end: " << batch->progress.files << " files counted";
                stream.cancel();
                cancelled = true;
            }
            out.batches.push_back(std::move(*batch));
        } else {
            out.finished = std::get<ScanFinished>(std::move(*event));
        }
    }
    return out;
}

// Bind mounts of parents below them (the home inside one of its folders, and a folder deeper
// inside itself): each folder is walked once, whichever job meets it again, and nothing in it is
// counted or matched twice.
TEST(Walker, AFolderMetAgainThroughABindMountIsWalkedOnce) {
    QUILLMOOR_WITH_PRIVATE_MOUNTS();
    TempDir dir;
    const std::string home = dir / "home";
    dir.write("home/top.txt", std::string(5000, 't'));
    dir.write("home/a/x.log", std::string(9000, 'l'));
    dir.write("home/a/b/c/deep.txt", std::string(3000, 'd'));
    const auto scan = [&](int jobs) {
        Walker walker = makeWalker(home, {makeRule("logs", {"**/*.log"})});
        walker.jobLimit = jobs;
        auto stream = walker.scan();
        return drainAtMost(stream, 1000);
    };
    const auto before = scan(1);
    ASSERT_TRUE(before.finished);

    BindMount toHome(home, home + "/a/home");
    BindMount toA(home + "/a", home + "/a/b/c/a");
    ASSERT_TRUE(toHome.mounted() && toA.mounted());
    for (const int jobs : {1, 8}) {
        SCOPED_TRACE(jobs);
        const auto outcome = scan(jobs);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.finished->summary.files, 3);
        EXPECT_EQ(outcome.finished->summary.bytes, before.finished->summary.bytes);
        EXPECT_EQ(outcome.finished->summary.inaccessible, 0);
        ASSERT_EQ(outcome.hits().size(), 1u);
        EXPECT_EQ(outcome.hits().front().path, home + "/a/x.log");
    }
}

TEST(Walker, HardLinkedFileCountsAndMatchesOnce) {
    TempDir dir;
    dir.write("one/data.log", std::string(30000, 'd'));
    dir.mkdir("two");
    ASSERT_EQ(::link((dir / "one/data.log").c_str(), (dir / "two/data.log").c_str()), 0);
    for (const int jobs : {1, 4}) {
        Walker walker = makeWalker(dir.path(), {makeRule("logs", {"**/*.log"})});
        walker.jobLimit = jobs;
        const auto outcome = runScan(walker);
        EXPECT_EQ(outcome.hits().size(), 1u);
        EXPECT_EQ(outcome.finished->summary.files, 1);
        EXPECT_EQ(outcome.finished->summary.bytes, duBytes(dir.path()));
    }
}

TEST(Walker, SplitsTopFoldersAndKnownCachesIntoJobs) {
    TempDir dir;
    for (const char* p : {"Library/Caches/a/x", "Library/Caches/b/x", "Library/Caches/c/x", "Library/Logs/a/x",
                          "Library/Logs/b/x", "Matched/sub/x", "Matched/sub2/x"}) {
        dir.write(p, "x");
    }
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        auto depths = std::make_shared<std::vector<int>>();
        auto mutex = std::make_shared<std::mutex>();
        Walker walker = makeWalker(dir.path(), {makeRule("m", {"Matched"})});
        walker.jobLimit = jobs;
        walker.onJobStart = [=](int depth) {
            std::lock_guard lock(*mutex);
            depths->push_back(depth);
        };
        const auto outcome = runScan(walker);
        std::sort(depths->begin(), depths->end());
        if (jobs == 1) {
            // One slot: the split rule alone. Root; Library, Matched; Caches, Logs; a, b, c of Caches
            // (Logs and Matched keep theirs).
            EXPECT_EQ(*depths, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 3}));
        } else {
            // Idle slots may take more folders (inside the matched one too, whose hit stays whole).
            EXPECT_GE(depths->size(), 8u);
        }
        const auto hits = outcome.hits();
        ASSERT_EQ(hits.size(), 1u);
        const Hit* matched = hitAt(hits, dir / "Matched");
        ASSERT_NE(matched, nullptr);
        EXPECT_EQ(matched->bytes, duBytes(dir / "Matched"));
        EXPECT_EQ(outcome.finished->summary.bytes, duBytes(dir.path()));
    }
}

TEST(Walker, FinishedEventCarriesThePinFilesOfEveryJob) {
    TempDir dir;
    for (const char* p : {"code/app/.python-version", "code/app/src/x.py", "code/lib/rust-toolchain.toml",
                          "Library/Caches/a/rust-toolchain", ".python-version"}) {
        dir.write(p, "x");
    }
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        Walker walker = makeWalker(dir.path(), {makeRule("m", {"code/lib"})});
        walker.jobLimit = jobs;
        const auto outcome = runScan(walker);
        ASSERT_TRUE(outcome.finished);
        auto pins = outcome.finished->toolchainPins;
        std::sort(pins.begin(), pins.end());
        EXPECT_EQ(pins,
                  (std::vector<std::string>{dir / ".python-version", dir / "Library/Caches/a/rust-toolchain",
                                            dir / "code/app/.python-version", dir / "code/lib/rust-toolchain.toml"}));
    }
}

// Where the user keeps programs: every folder holding a file named "*.AppImage" (any case), hidden,
// claimed or not UTF-8; never one only a link leads to, nor a link, a folder or another file of the name.
TEST(Walker, FinishedEventCarriesTheFoldersHoldingAppImages) {
    TempDir dir;
    TempDir outside;
    outside.write("Far.AppImage", "AI");
    const std::string odd = "T\xffols";
    for (const std::string& p : std::vector<std::string>{
             "Tools/Inkpot.AppImage", "Tools/Other-1.0.AppImage", ".hidden/deep/sub/x.appimage", odd + "/Y.APPIMAGE",
             "Library/Caches/z.AppImage", "docs/notes.txt", "docs/AppImage", "docs/.AppImage.txt"})
        dir.write(p, "AI");
    dir.mkdir("Folder.AppImage");
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "Linked").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "Far.AppImage").c_str(), (dir / "docs/Link.AppImage").c_str()), 0);
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        Walker walker = makeWalker(dir.path());
        walker.jobLimit = jobs;
        const auto outcome = runScan(walker);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(
            outcome.finished->extras.appImageFolders,
            (std::vector<std::string>{dir / ".hidden/deep/sub", dir / "Library/Caches", dir / "Tools", dir / odd}));
    }
}

TEST(Walker, ExcludedFolderIsNeitherCountedNorInaccessible) {
    TempDir dir;
    dir.write("keep/a", std::string(5000, 'a'));
    dir.write("skip/b", std::string(5000, 'b'));
    dir.write("skip/c", "c");
    Walker walker = makeWalker(dir.path());
    walker.excluded = {dir / "skip/", dir.path(), "/",
                       dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string()};
    const auto outcome = runScan(walker);
    const auto& s = outcome.finished->summary;
    EXPECT_EQ(s.bytes, duBytes(dir.path()) - duBytes(dir / "skip"));
    EXPECT_EQ(s.files, 1);
    EXPECT_EQ(s.inaccessible, 0);
}

TEST(Walker, StalledJobsAreParkedWhileNewJobsRun) {
    // As many stalled jobs as may run at once: the scan still walks every other folder.
    const int limit = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    const int folders = limit + 5;
    TempDir dir;
    for (int i = 0; i < folders; ++i) dir.write("f" + std::to_string(i) + "/file", "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = limit;
    // Long enough that a healthy job is never taken for a stalled one on a loaded machine or under
    // ThreadSanitizer (several times slower), where 300 ms was sometimes too short.
    walker.stallLimit = std::chrono::milliseconds(1500);
    walker.onJobStart = [gate, limit](int depth) {
        if (depth != 1) return;
        bool stall = false;
        {
            std::lock_guard lock(gate->mutex);
            stall = ++gate->depthOneStarts <= limit;
        }
        if (stall) gate->block();
    };
    const auto outcome = runScan(walker);
    expectStreamContract(outcome);
    EXPECT_EQ(outcome.finished->summary.inaccessible, limit);
    EXPECT_EQ(outcome.finished->summary.files, folders - limit);
    gate->release();
    gate->waitForReturns(limit);
}

TEST(Walker, TooManyStalledJobsDropThePendingOnesAndEndTheScan) {
    TempDir dir;
    for (const char* p : {"a/x", "b/x", "c/x", "d/x"}) dir.write(p, "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = 1;
    walker.stallLimit = std::chrono::milliseconds(300);
    walker.onJobStart = blockFrom(gate, 1);
    WarningCapture warnings;
    const auto outcome = runScan(walker);
    expectStreamContract(outcome);
    EXPECT_EQ(warnings.count("quillmoor.scan", "dropped 2 waiting folders"), 1);
    // Two stalled (the second makes parked exceed the limit), two dropped while pending.
    EXPECT_EQ(outcome.finished->summary.inaccessible, 4);
    EXPECT_EQ(outcome.finished->summary.files, 0);
    gate->release();
    gate->waitForReturns(2);
    EXPECT_EQ(gate->stalledStarts, 2);  // read after the gate's lock, as the stalled threads wrote it
}

TEST(Walker, CancelStopsFurtherJobsAndStillFinishes) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) dir.write("f" + std::to_string(i) + "/file", "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = 1;
    walker.onJobStart = blockFrom(gate, 1);
    auto stream = walker.scan();
    gate->waitForStalls(1);
    stream.cancel();
    gate->release();
    const auto finished = drain(stream).finished;
    ASSERT_TRUE(finished);
    EXPECT_EQ(gate->stalledStarts, 1);  // no job started after the cancel
    EXPECT_EQ(finished->summary.files, 0);
    EXPECT_EQ(finished->summary.inaccessible, 0);
    EXPECT_EQ(finished->summary.bytes, allocatedSize(dir.path()));  // the root job only
}

TEST(Walker, DroppingTheStreamCancelsTheScan) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) dir.write("f" + std::to_string(i) + "/file", "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = 1;
    walker.onJobStart = blockFrom(gate, 1);
    {
        auto stream = walker.scan();
        gate->waitForStalls(1);
    }
    gate->release();
    gate->waitForReturns(1);
    // A second scan of the same walker value runs on its own and to its end.
    walker.onJobStart = nullptr;
    EXPECT_EQ(runScan(walker).finished->summary.files, 20);
    EXPECT_EQ(gate->stalledStarts, 1);
}

}  // namespace
}  // namespace quillmoor::test
