// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/async_stream.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <atomic>
#include <future>
#include <thread>

#include "support/dispatch_queue.h"
#include "support/dispatch_timer.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

// Tests an int stream split into a consumer end and a producer end, then a dispatch queue and a
// timer that fires on one. A producer yields values through the continuation and finishes, while
// the consumer reads until an empty optional marks the end, here in a coroutine that owns the
// stream by value. Counters bumped by termination callbacks show which side ended a stream. The
// queue and timer tests use real threads, so they check bounds rather than exact timing.
QCoro::Task<std::vector<int>> drain(AsyncStream<int> stream) {
    std::vector<int> got;
    while (auto item = co_await stream.next()) got.push_back(*item);
    co_return got;
}

TEST(AsyncStream, DeliversEverythingInOrderAcrossThreadsThenEnds) {
    auto [stream, continuation] = AsyncStream<int>::make();
    // The thread captures its own copy of the continuation, while the stream itself moves into the
    // coroutine below.
    std::thread producer([continuation] {
        for (int i = 0; i < 1000; ++i) {
            continuation.yield(i);
            // Pauses at 0, 100, up to 900, so the consumer can run out of values and has to be
            // woken by a later yield.
            if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        continuation.finish();
        continuation.yield(-1);  // dropped: the stream has finished
    });
    const auto got = QCoro::waitFor(drain(std::move(stream)));
    producer.join();
    // Stops the test on a wrong count, since the loop below indexes 1000 elements.
    ASSERT_EQ(got.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(AsyncStream, TerminationRunsOnceWhenTheConsumerLeavesBeforeTheEnd) {
    struct Case {
        const char* what;
        std::function<void(AsyncStream<int>&, AsyncStream<int>::Continuation&)> act;
        // How many times the termination callback must have run after act.
        int expected;
    };
    const Case cases[] = {
        {"drop", [](AsyncStream<int>& s, auto&) { auto gone = std::move(s); }, 1},
        {"cancel twice",
         [](AsyncStream<int>& s, auto&) {
             s.cancel();
             s.cancel();
         },
         1},
        {"finished first",
         [](AsyncStream<int>& s, auto& c) {
             // The producer ended the stream itself, so the later cancel does not count as the
             // consumer leaving and the callback stays at 0 runs.
             c.finish();
             s.cancel();
         },
         0},
    };
    for (const auto& c : cases) {
        auto [stream, continuation] = AsyncStream<int>::make();
        auto calls = std::make_shared<int>(0);
        continuation.setOnTermination([calls] { ++*calls; });
        c.act(stream, continuation);
        EXPECT_EQ(*calls, c.expected) << c.what;
    }
}

TEST(AsyncStream, CancelledStreamStillReadsWhatTheProducerDelivers) {
    auto [stream, continuation] = AsyncStream<int>::make();
    stream.cancel();
    EXPECT_TRUE(continuation.isTerminated());
    auto calls = std::make_shared<int>(0);
    continuation.setOnTermination([calls] { ++*calls; });  // already terminated: runs at once
    EXPECT_EQ(*calls, 1);
    continuation.yield(7);
    // Gives the second read an end to report; cancelling did not discard the 7 that was yielded
    // before it.
    continuation.finish();
    EXPECT_EQ(stream.nextBlocking(), 7);
    EXPECT_EQ(stream.nextBlocking(), std::nullopt);
}

TEST(DispatchQueue, UnboundedQueueNeverWaitsBehindABlockedItem) {
    DispatchQueue queue("test.unbounded", DispatchQueue::Kind::concurrent, QualityOfService::utility,
                        DispatchQueue::unboundedWidth);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> blocked = 0;
    for (int i = 0; i < 4; ++i) {
        // Each item holds its own copy of the shared future, which is what lets several threads
        // wait on one promise.
        queue.async([&, released] {
            ++blocked;
            released.wait();
        });
    }
    std::promise<void> ran;
    queue.async([&] { ran.set_value(); });
    // The wait is bounded so that a queue stuck behind the four blocked items fails the test
    // instead of hanging it.
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::milliseconds(patientWaitMs)), std::future_status::ready);
    release.set_value();
}

TEST(DispatchTimer, FiresRepeatedlyOnItsQueueUntilCancelled) {
    DispatchQueue queue("test.timer", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    std::atomic<int> fires = 0;
    DispatchTimer timer(queue, std::chrono::milliseconds(2), [&] { ++fires; });
    while (fires < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.cancel();
    const int atCancel = fires;
    // Ten periods of 2 ms: a timer still running would go well past the one extra fire allowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(fires, atCancel + 1);  // at most a fire already handed to the queue
}

}  // namespace
}  // namespace quillmoor::test
