// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <utility>
#include <vector>

namespace quillmoor::test {

// A stand-in for a timed wait that ends only when the test says so. (A stopped QTimer is no gate:
// awaiting one returns at once.) One wait at a time.
class ManualSleeper {
public:
    QCoro::Task<void> sleep(std::chrono::milliseconds delay) {
        asked.push_back(delay);
        co_await Wait{this};
    }
    bool waiting() const { return static_cast<bool>(waiting_); }
    // Ends the pending wait; the sleeping coroutine runs on inside this call.
    void wake() {
        if (auto handle = std::exchange(waiting_, {})) handle.resume();
    }

    std::vector<std::chrono::milliseconds> asked;

private:
    struct Wait {
        ManualSleeper* sleeper;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { sleeper->waiting_ = handle; }
        void await_resume() const noexcept {}
    };
    std::coroutine_handle<> waiting_;
};

}  // namespace quillmoor::test
