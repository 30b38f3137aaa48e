// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/dispatch_timer.h"

namespace quillmoor {

// Runs a thread that wakes each period and queues the handler, sharing its ownership with the
// queued item. inFlight_ admits one waiting item and is cleared before the handler runs. cancel()
// joins the thread, but an item already queued can still run afterwards.
DispatchTimer::DispatchTimer(DispatchQueue& queue, std::chrono::nanoseconds period, std::function<void()> handler)
    : queue_(queue),
      period_(std::max(period, std::chrono::nanoseconds(1))),
      handler_(std::make_shared<std::function<void()>>(std::move(handler))),
      thread_([this] { loop(); }) {}

DispatchTimer::~DispatchTimer() {
    cancel();
}

void DispatchTimer::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    handler_.reset();
}

void DispatchTimer::loop() {
    auto due = std::chrono::steady_clock::now() + period_;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (wake_.wait_until(lock, due, [&] { return cancelled_; })) return;
        due += period_;
        const auto now = std::chrono::steady_clock::now();
        // After a stall longer than a period, missed ticks are dropped, not run in a burst.
        if (due <= now) due = now + period_;
        if (inFlight_->exchange(true)) continue;
        queue_.async([handler = handler_, inFlight = inFlight_] {
            inFlight->store(false);
            (*handler)();
        });
    }
}

}  // namespace quillmoor
