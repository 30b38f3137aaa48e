// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/off_main.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quillmoor {
namespace {

// Checks that work sent through offMain to a serial queue keeps call order and never overlaps. A
// coroutine awaits each item before sending the next, so one alone could not show an overlap; the
// test therefore also runs two at once, sharing a counter and a flag.
QCoro::Task<void> appendInTurn(DispatchQueue& queue, std::vector<int>* order) {
    for (int i = 0; i < 10; ++i) {
        co_await offMain(queue, [order, i] { order->push_back(i); });
    }
}

// Two tasks on one serial queue: the work of one never overlaps the other's.
QCoro::Task<void> busyWork(DispatchQueue& queue, std::atomic<int>* running, std::atomic<bool>* overlapped) {
    for (int i = 0; i < 5; ++i) {
        co_await offMain(queue, [running, overlapped] {
            // fetch_add returns the count before the add: 0 means this item is alone, 1 that the
            // other task's item is still inside.
            if (running->fetch_add(1) != 0) *overlapped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            running->fetch_sub(1);
        });
    }
}

TEST(OffMain, SerialQueueKeepsCallOrderAndNeverOverlaps) {
    DispatchQueue queue("quillmoor.test.serial", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    std::vector<int> order;
    QCoro::waitFor(appendInTurn(queue, &order));  // a void result resumes the caller too
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    // QCoro tasks start when called, so both have work on the queue before either is waited for.
    auto first = busyWork(queue, &running, &overlapped);
    auto second = busyWork(queue, &running, &overlapped);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_FALSE(overlapped);
}

}  // namespace
}  // namespace quillmoor
