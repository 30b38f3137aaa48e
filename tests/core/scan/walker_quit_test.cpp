// SPDX-License-Identifier: GPL-3.0-or-later
// Quitting while a scan runs: every scan is cancelled, and the process exits at once even when a
// job never returns (a read blocked on a hung network folder).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "scan_test_support.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

TEST(WalkerQuitDeathTest, ExitDoesNotWaitForAJobThatNeverReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(10);                                // a hanging exit fails the test instead of holding it up
            auto gate = std::make_shared<StallGate>();  // never released
            Walker walker = makeWalker("/");
            walker.onJobStart = blockFrom(gate, 0);
            auto stream = walker.scan();
            gate->waitForStalls(1);
            Walker::cancelAllScans();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WalkerQuit, CancelAllScansEndsEveryRunningScan) {
    TempDir dir;
    for (int i = 0; i < 10; ++i) dir.write("f" + std::to_string(i) + "/file", "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = 1;
    walker.onJobStart = blockFrom(gate, 1);
    auto first = walker.scan();
    auto second = walker.scan();
    gate->waitForStalls(2);
    Walker::cancelAllScans();
    gate->release();
    for (auto* stream : {&first, &second}) {
        const auto finished = drain(*stream).finished;
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->summary.files, 0);
    }
    EXPECT_EQ(gate->stalledStarts, 2);  // one job each, none after the cancel
}

}  // namespace
}  // namespace quillmoor::test
