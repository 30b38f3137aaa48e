// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/storage/duplicates.h"
#include "platform/page_cache.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// The expected thread count is the core count held between 1 and 8. The flag beside it is set only
// for a spinning disk with more than one thread and more than an eighth of the sample still to
// read.
TEST(DuplicatesReadPlan, ThreadsFollowWhatTheReadsCost) {
    using Duplicates::ReadPlan;
    struct Case {
        const char* what;
        int cores;
        bool spinning;
        std::int64_t cached;
        std::int64_t sampled;
        ReadPlan plan;
    };
    // The threshold is exclusive: with 875 of 1000 bytes cached, 125 are missing, exactly an
    // eighth, and the flag stays off; with 874 it turns on. An empty sample on a spinning disk
    // leaves it off too.
    const Case cases[] = {
        {"solid-state or virtual disk", 8, false, 0, 0, {8, false}},
        {"more cores than threads", 64, false, 0, 0, {8, false}},
        {"one core", 1, true, 0, 1000, {1, false}},
        {"no core count known", 0, false, 0, 0, {1, false}},
        {"spinning, all in memory", 8, true, 1000, 1000, {8, false}},
        {"spinning, an eighth to read", 8, true, 875, 1000, {8, false}},
        {"spinning, more than an eighth to read", 8, true, 874, 1000, {8, true}},
        {"spinning, cold", 4, true, 0, 1000, {4, true}},
        {"spinning, nothing could be sampled", 8, true, 0, 0, {8, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Duplicates::planReads(c.cores, c.spinning, c.cached, c.sampled), c.plan) << c.what;
}

TEST(PageCache, CountsOnlyTheResidentBytesOfTheFile) {
    test::TempDir dir;
    // An odd length: the last page counts only up to the end of the file.
    const std::string data(1'000'001, 'd');
    const auto dense = dir.write("dense.bin", data);
    // The data holds no newline, so one getline reads the file to its end.
    std::string back;
    std::getline(std::ifstream(dense), back);  // read once: every page is in memory now
    const int denseFd = ::open(dense.c_str(), O_RDONLY);
    ASSERT_GE(denseFd, 0);
    // With 4 KiB pages the file fills 244 pages and 1,577 bytes of the next; counting that last
    // page whole would give 1,003,520.
    EXPECT_EQ(platform::cachedBytes(denseFd, 1'000'001), 1'000'001);
    ::close(denseFd);

    // A hole is never in memory until read: 10 MB with one written block at the end.
    const auto sparse = dir / "sparse.bin";
    const int sparseFd = ::open(sparse.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(sparseFd, 0);
    const std::string block(4096, 's');
    // The offset 9,995,904 is not a multiple of 4096, so the block touches two 4 KiB pages. The
    // limit below leaves room for larger pages.
    ASSERT_EQ(::pwrite(sparseFd, block.data(), block.size(), 10'000'000 - 4096), 4096);
    const auto cached = platform::cachedBytes(sparseFd, 10'000'000);
    ASSERT_TRUE(cached.has_value());
    EXPECT_LE(*cached, 64 * 1024);
    ::close(sparseFd);

    const auto empty = dir.write("empty.bin", "");
    const int emptyFd = ::open(empty.c_str(), O_RDONLY);
    // An empty file cannot be mapped, yet the answer is a known 0 and not nullopt.
    EXPECT_EQ(platform::cachedBytes(emptyFd, 0), 0);
    ::close(emptyFd);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(platform::cachedBytes(pair[0], 4096), std::nullopt);  // nothing to map
    ::close(pair[0]);
    ::close(pair[1]);
}

}  // namespace
}  // namespace quillmoor
