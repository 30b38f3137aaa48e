// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-off of sub-folders at any depth while slots are idle: however a large deep folder is split
// between jobs, the scan delivers the same counts, hits and extras as when one job walks it; and
// cancellation and stall handling still hold for the jobs handed off that way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

#include "scan_test_support.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

constexpr std::int64_t MiB = 1'048'576;

void writeAllocated(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::posix_fallocate(fd, 0, size), 0);
    ::close(fd);
}

// Everything below "a/b/c", at depth 3: sub-folders several levels deep with log and text files,
// a matched folder with sub-folders of its own, a code project deeper than the size tree with a
// dependency folder, folders of more than 1 MiB above and below the tree's depth, and one file
// large enough for the top files. Each kind's largest file is unique, so nothing depends on order.
void buildDeepFolder(const TempDir& dir) {
    const std::string c = "a/b/c/";
    for (int p = 0; p < 10; ++p) {
        const std::string top = c + "p" + std::to_string(p);
        for (const char* sub : {"/m0/n0", "/m0/n1", "/m1/n0", "/m1/n1/o0"}) {
            const std::string folder = top + sub;
            dir.write(folder + "/x.log", std::string(100 * (p + 1), 'l'));
            dir.write(folder + "/y.txt", std::string(50 * (p + 1), 't'));
            dir.write(folder + "/z", "z");
        }
        dir.write(top + "/cache/k/v/blob", std::string(3000, 'b'));
        dir.write(top + "/cache/k/w.log", "w");
    }
    dir.write(c + "p3/m1/n1/notes.txt", std::string(60000, 'n'));
    // A pipe deep inside keeps the folders above it, whichever job meets it.
    ASSERT_EQ(::mkfifo((dir / (c + "p7/m1/n1/o0/pipe")).c_str(), 0600), 0);
    writeAllocated(dir.write(c + "p4/m0/big.dat", ""), 3 * MiB);
    writeAllocated(dir.write(c + "p4/m0/n0/o/q/r/deeper.dat", ""), 2 * MiB);
    writeAllocated(dir.write(c + "p6/film.mp4", ""), 101 * MiB);
    const std::string proj = c + "p5/m0/n0/proj";  // depth 7
    dir.write(proj + "/package.json", "{}");
    for (int i = 0; i < 6; ++i) {
        dir.write(proj + "/node_modules/dep" + std::to_string(i) + "/index.js", std::string(5000, 'j'));
        dir.write(proj + "/node_modules/dep" + std::to_string(i) + "/lib/part.js", std::string(7000, 'j'));
    }
    dir.write(proj + "/src/main.txt", std::string(9000, 'm'));
}

struct Walked {
    ScanSummary summary;
    std::vector<Hit> hits;  // by path
    ScanExtras extras;
    int deepJobs = 0;  // jobs that started below "a/b/c"
};

Walked walkWith(const TempDir& dir, int jobs, std::vector<Rule> rules) {
    auto depths = std::make_shared<std::vector<int>>();
    auto mutex = std::make_shared<std::mutex>();
    Walker walker = makeWalker(dir.path(), std::move(rules));
    walker.jobLimit = jobs;
    walker.onJobStart = [=](int depth) {
        std::lock_guard lock(*mutex);
        depths->push_back(depth);
    };
    const auto outcome = runScan(walker);
    Walked out;
    if (!outcome.finished) return out;
    out.summary = outcome.finished->summary;
    out.summary.duration = 0;
    out.hits = outcome.hits();
    std::sort(out.hits.begin(), out.hits.end(), [](const Hit& x, const Hit& y) { return x.path < y.path; });
    out.extras = outcome.finished->extras;
    out.deepJobs = static_cast<int>(std::count_if(depths->begin(), depths->end(), [](int d) { return d > 3; }));
    return out;
}

TEST(WalkerHandOff, DeepFolderSharedByJobsGivesWhatOneJobGives) {
    TempDir dir;
    buildDeepFolder(dir);
    if (HasFatalFailure()) return;

    // With "**" every folder may match; with fixed-depth patterns matching stops below a depth,
    // and folders handed off from there must not start matching again.
    const std::vector<std::vector<Rule>> ruleSets{
        {makeRule("caches", {"a/b/c/*/cache"}), makeRule("logs", {"**/*.log"})},
        {makeRule("caches", {"a/b/c/*/cache"}), makeRule("logs", {"a/b/c/*/m0/*/*.log"})},
        // The whole folder matched: its hit is summed over every job that walked a part of it.
        {makeRule("all", {"a/b/c"})},
    };
    for (const auto& rules : ruleSets) {
        // One slot never hands off below the split rule's depth: the whole of "a/b/c" is one job's.
        const Walked one = walkWith(dir, 1, rules);
        EXPECT_EQ(one.deepJobs, 0);
        ASSERT_EQ(one.summary.bytes, duBytes(dir.path()));
        EXPECT_EQ(one.extras.codeProjectCount, 1);
        EXPECT_EQ(one.extras.codeProjects, duBytes(dir / "a/b/c/p5/m0/n0/proj"));
        ASSERT_EQ(one.extras.topFiles.size(), 1u);
        if (rules.front().id == "all") {
            ASSERT_EQ(one.hits.size(), 1u);
            EXPECT_EQ(one.hits[0].bytes, duBytes(dir / "a/b/c"));
            std::int64_t kept = 0;
            for (const char* folder : {"a/b/c", "a/b/c/p7", "a/b/c/p7/m1", "a/b/c/p7/m1/n1", "a/b/c/p7/m1/n1/o0"})
                kept += allocatedSize(dir / folder);
            EXPECT_EQ(one.hits[0].unremovableBytes, kept);
        } else {
            for (int p = 0; p < 10; ++p) {
                const std::string cache = dir / ("a/b/c/p" + std::to_string(p) + "/cache");
                const auto it =
                    std::find_if(one.hits.begin(), one.hits.end(), [&](const Hit& h) { return h.path == cache; });
                ASSERT_NE(it, one.hits.end()) << cache;
                EXPECT_EQ(it->bytes, duBytes(cache));
            }
        }

        for (const int jobs : {2, 3, 16}) {
            SCOPED_TRACE(jobs);
            for (int run = 0; run < 3; ++run) {
                const Walked many = walkWith(dir, jobs, rules);
                EXPECT_GT(many.deepJobs, 0);  // more than one job walked "a/b/c"
                EXPECT_EQ(many.summary, one.summary);
                EXPECT_EQ(many.hits, one.hits);
                EXPECT_EQ(toJson(many.extras).dump(), toJson(one.extras).dump());
            }
        }
    }
}

// Twenty folders of one file each in "a/b/c"; the jobs handed off for them start at depth 4.
void buildFlatDeepFolder(const TempDir& dir) {
    for (int i = 0; i < 20; ++i) dir.write("a/b/c/s" + std::to_string(i) + "/file", "x");
}

TEST(WalkerHandOff, StalledDeepJobsAreGivenUpAndTheScanEnds) {
    TempDir dir;
    buildFlatDeepFolder(dir);
    auto gate = std::make_shared<StallGate>();
    // "a/b/c" is matched: the jobs for its sub-folders are parts of one hit.
    Walker walker = makeWalker(dir.path(), {makeRule("all", {"a/b/c"})});
    walker.jobLimit = 2;
    walker.stallLimit = std::chrono::milliseconds(300);
    walker.onJobStart = [gate](int depth) {
        if (depth < 4) return;
        bool stall = false;
        {
            std::lock_guard lock(gate->mutex);
            stall = ++gate->depthOneStarts <= 2;
        }
        if (stall) gate->block();
    };
    WarningCapture warnings;
    const auto outcome = runScan(walker);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->summary.inaccessible, 2);
    EXPECT_EQ(outcome.finished->summary.files, 18);
    EXPECT_EQ(warnings.count("quillmoor.scan", "gave up a scan job"), 2);  // once each
    EXPECT_TRUE(outcome.hits().empty());  // parts of it were given up: its sum is incomplete
    gate->release();
    gate->waitForReturns(2);
}

TEST(WalkerHandOff, PartWhoseFolderVanishedKeepsTheHit) {
    TempDir dir;
    buildFlatDeepFolder(dir);
    // "a/b/c" is matched; the first job handed off for one of its sub-folders finds every
    // sub-folder gone (a cache emptied while the scan runs): its folder cannot be opened.
    auto removed = std::make_shared<std::once_flag>();
    const std::string c = dir / "a/b/c";
    Walker walker = makeWalker(dir.path(), {makeRule("all", {"a/b/c"})});
    walker.jobLimit = 2;
    walker.onJobStart = [removed, c](int depth) {
        if (depth < 4) return;
        std::call_once(*removed, [&] {
            for (int i = 0; i < 20; ++i) std::filesystem::remove_all(c + "/s" + std::to_string(i));
        });
    };
    const auto outcome = runScan(walker);
    ASSERT_TRUE(outcome.finished);
    EXPECT_GE(outcome.finished->summary.inaccessible, 1);  // the part that found its folder gone
    const auto hits = outcome.hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, c);
}

TEST(WalkerHandOff, CancelStopsDeepJobsFromStarting) {
    TempDir dir;
    buildFlatDeepFolder(dir);
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = 2;
    walker.onJobStart = blockFrom(gate, 4);
    auto stream = walker.scan();
    gate->waitForStalls(2);
    stream.cancel();
    gate->release();
    const auto finished = drain(stream).finished;
    ASSERT_TRUE(finished);
    gate->waitForReturns(2);
    EXPECT_EQ(gate->stalledStarts, 2);  // nothing started after the cancel
    EXPECT_LT(finished->summary.files, 20);
    EXPECT_EQ(finished->summary.inaccessible, 0);
}

}  // namespace
}  // namespace quillmoor::test
