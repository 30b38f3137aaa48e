// SPDX-License-Identifier: GPL-3.0-or-later
// Quitting while a scan runs: every scan is cancelled, and the process exits at once even when a
// job never returns (a read blocked on a hung network folder).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "scan_test_support.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

TEST(WalkerQuitDeathTest, ExitDoesNotWaitForAJobThatNeverReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(2 * patientWaitMs / 1000);          // a hanging exit fails the test instead of holding it up
            auto gate = std::make_shared<StallGate>();  // never released
            Walker walker = makeWalker("/");
            walker.onJobStart = blockFrom(gate, 0);
            auto stream = walker.scan();
            gate->waitForStalls(1);
            walker.queues->cancelAll();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Quitting cancels the scans on the app's queues: each still ends with its final events, and a
// scan on another set of queues (a test's, a tool's) runs on.
TEST(WalkerQuit, CancelAllEndsTheScansOnItsQueuesOnly) {
    TempDir dir;
    for (int i = 0; i < 10; ++i) dir.write("f" + std::to_string(i) + "/file", "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.jobLimit = 1;
    walker.onJobStart = blockFrom(gate, 1);
    Walker other = makeWalker(dir.path());  // queues of its own
    other.jobLimit = 1;
    other.onJobStart = blockFrom(gate, 1);
    auto first = walker.scan();
    auto second = walker.scan();
    auto third = other.scan();
    gate->waitForStalls(3);
    walker.queues->cancelAll();
    gate->release();
    for (auto* stream : {&first, &second}) {
        const auto finished = drain(*stream).finished;
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->summary.files, 0);
    }
    const auto finished = drain(third).finished;
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->summary.files, 10);
}

// The owner letting go of the queues while a job is parked in the kernel neither waits for that
// job nor pulls the queues from under it: the scan holds them until its last job ends.
TEST(WalkerQuit, QueuesLetGoDuringAParkedJobStayUntilTheScanEnds) {
    TempDir dir;
    dir.write("a/file", "x");
    auto gate = std::make_shared<StallGate>();
    Walker walker = makeWalker(dir.path());
    walker.onJobStart = blockFrom(gate, 1);
    const std::weak_ptr<ScanQueues> queues = walker.queues;
    auto stream = walker.scan();
    gate->waitForStalls(1);
    walker.queues.reset();
    EXPECT_FALSE(queues.expired());
    gate->release();
    const auto finished = drain(stream).finished;
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->summary.files, 1);
    EXPECT_TRUE(waitUntil([&] { return queues.expired(); }));
}

}  // namespace
}  // namespace quillmoor::test
