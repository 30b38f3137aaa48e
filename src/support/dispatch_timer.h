// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A repeating timer whose handler runs on a dispatch queue: first at start + period, then every
// period after that (fires are not stacked up: while one is still waiting on the queue, the next
// due fire is skipped).
//
// cancel() (also done by the destructor) stops further fires and releases the handler; a fire
// already handed to the queue may still run. Call it from any thread except the timer's own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "support/dispatch_queue.h"

namespace quillmoor {

class DispatchTimer {
public:
    DispatchTimer(DispatchQueue& queue, std::chrono::nanoseconds period, std::function<void()> handler);
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    void cancel();

private:
    void loop();

    DispatchQueue& queue_;
    const std::chrono::nanoseconds period_;
    std::shared_ptr<std::function<void()>> handler_;
    std::shared_ptr<std::atomic<bool>> inFlight_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::thread thread_;
};

}  // namespace quillmoor
