// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// offMain: run a blocking function on a dispatch queue and resume the awaiting coroutine on the
// thread it came from (the GUI thread), with the function's result.
//
//     const auto report = co_await offMain(queue, [=] { return cleaner.run(items); });
//
// Pitfalls of coroutines here:
//  - g++ 12 can destroy temporaries of a co_await expression twice (a double free): inside our
//    coroutines, pass named values, not temporaries such as braced lists, to the awaited call.
//  - A dropped QCoro::Task does not cancel its coroutine: it runs on to its end. So a coroutine
//    takes its parameters by value or shared pointer, never by reference (the caller's object may
//    be gone at the next resumption), and after every co_await it touches its owner only through a
//    guard: a QPointer for a QObject, or a shared alive token (a std::weak_ptr locked and checked)
//    for anything else. A raw `this` used after co_await is a use after free waiting to happen.
//
// The awaiting thread must run a Qt event loop: the resumption is a queued call to it. An
// exception thrown by the function is rethrown in the awaiting coroutine.

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

#include "support/dispatch_queue.h"
#include "support/queued_call.h"

namespace quillmoor {

template <typename T>
class OffMainAwaiter {
public:
    OffMainAwaiter(DispatchQueue& queue, std::function<T()> fn) : queue_(queue), fn_(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        // A QObject made here lives on the awaiting thread; the queued call runs there.
        auto* context = new QObject;
        queue_.async([this, handle, context] {
            try {
                if constexpr (std::is_void_v<T>) {
                    fn_();
                    result_.emplace();
                } else {
                    result_.emplace(fn_());
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            // Publishes the result to the resuming thread. Qt's queued call orders it too, but inside
            // Qt, where ThreadSanitizer cannot see it.
            ready_.store(true, std::memory_order_release);
            postQueued(context, [handle, context] {
                delete context;
                handle.resume();
            });
        });
    }

    T await_resume() {
        [[maybe_unused]] const bool ready = ready_.load(std::memory_order_acquire);
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<T>) return std::move(*result_);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    DispatchQueue& queue_;
    std::function<T()> fn_;
    std::optional<Stored> result_;
    std::exception_ptr error_;
    // Copyable (awaiters are moved into place before they suspend); set once the result is stored.
    struct ReadyFlag : std::atomic<bool> {
        ReadyFlag() : std::atomic<bool>(false) {}
        ReadyFlag(const ReadyFlag& other) : std::atomic<bool>(other.load()) {}
    };
    ReadyFlag ready_;
};

template <typename F>
auto offMain(DispatchQueue& queue, F&& fn) {
    using T = std::invoke_result_t<F>;
    return OffMainAwaiter<T>(queue, std::function<T()>(std::forward<F>(fn)));
}

}  // namespace quillmoor
