// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// AsyncStream: an unbounded channel from a producer on any thread to one consumer.
//
//     auto [stream, continuation] = AsyncStream<Event>::make();
//     continuation.setOnTermination([task] { task->cancel(); });
//     // producer (any thread): continuation.yield(e); ... continuation.finish();
//     // consumer (a thread with a Qt event loop): while (auto e = co_await stream.next()) { ... }
//
//  - yield() never waits: items are buffered without limit until the consumer takes them;
//    after finish() further yields are dropped.
//  - next() resumes the awaiting coroutine on its own thread through a queued call, so that thread
//    must run a Qt event loop; nextBlocking() is the plain blocking form for threads without one.
//    Both give nullopt once the stream is finished and drained.
//  - The termination handler runs once, on the consumer's thread, when the consumer stops
//    listening before finish(): by destroying the stream (or the coroutine that owns it), or by
//    cancel(). After cancel() the consumer may keep reading what the producer still delivers
//    until it finishes. finish() releases the handler without running it.

#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "support/queued_call.h"

namespace quillmoor {

template <typename T>
class AsyncStream {
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<T> items;
        bool finished = false;
        bool terminated = false;  // the consumer stopped listening
        bool dropped = false;     // the consumer is gone; never resume it
        std::function<void()> onTermination;
        std::coroutine_handle<> waiter;
        QObject* waiterContext = nullptr;  // lives on the waiter's thread

        // Called with the mutex held.
        void wakeWaiter() {
            ready.notify_all();
            if (!waiter) return;
            auto handle = std::exchange(waiter, {});
            QObject* context = std::exchange(waiterContext, nullptr);
            std::weak_ptr<Shared> weak = self;
            postQueued(context, [weak, handle, context] {
                context->deleteLater();
                const auto shared = weak.lock();
                if (!shared) return;
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->dropped) return;
                }
                handle.resume();
            });
        }
        std::weak_ptr<Shared> self;
    };

public:
    class Continuation {
    public:
        Continuation() = default;
        void yield(T item) const {
            std::lock_guard lock(shared_->mutex);
            if (shared_->finished) return;
            shared_->items.push_back(std::move(item));
            shared_->wakeWaiter();
        }
        void finish() const {
            std::function<void()> handler;
            std::lock_guard lock(shared_->mutex);
            if (shared_->finished) return;
            shared_->finished = true;
            handler = std::move(shared_->onTermination);
            shared_->onTermination = nullptr;
            shared_->wakeWaiter();
        }
        // Runs `handler` at once when the consumer has already stopped listening.
        void setOnTermination(std::function<void()> handler) const {
            {
                std::lock_guard lock(shared_->mutex);
                if (shared_->finished) return;
                if (!shared_->terminated) {
                    shared_->onTermination = std::move(handler);
                    return;
                }
            }
            handler();
        }
        bool isTerminated() const {
            std::lock_guard lock(shared_->mutex);
            return shared_->terminated;
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        std::shared_ptr<Shared> shared_;
    };

    static std::pair<AsyncStream, Continuation> make() {
        auto shared = std::make_shared<Shared>();
        shared->self = shared;
        return {AsyncStream(shared), Continuation(shared)};
    }

    AsyncStream(AsyncStream&& other) noexcept : shared_(std::move(other.shared_)) {}
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            drop();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { drop(); }

    class NextAwaiter {
    public:
        explicit NextAwaiter(Shared& shared) : shared_(shared) {}
        bool await_ready() {
            std::lock_guard lock(shared_.mutex);
            return !shared_.items.empty() || shared_.finished;
        }
        bool await_suspend(std::coroutine_handle<> handle) {
            std::lock_guard lock(shared_.mutex);
            if (!shared_.items.empty() || shared_.finished) return false;
            shared_.waiter = handle;
            shared_.waiterContext = new QObject;  // made on the awaiting thread
            return true;
        }
        std::optional<T> await_resume() { return take(shared_); }

    private:
        Shared& shared_;
    };

    // The next item, or nullopt once the stream is finished and drained.
    NextAwaiter next() { return NextAwaiter(*shared_); }

    std::optional<T> nextBlocking() {
        std::unique_lock lock(shared_->mutex);
        shared_->ready.wait(lock, [&] { return !shared_->items.empty() || shared_->finished; });
        lock.unlock();
        return take(*shared_);
    }

    // Stops listening: runs the termination handler unless the stream has finished.
    void cancel() {
        std::function<void()> handler;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->terminated || shared_->finished) return;
            shared_->terminated = true;
            handler = std::move(shared_->onTermination);
            shared_->onTermination = nullptr;
        }
        if (handler) handler();
    }

private:
    explicit AsyncStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    static std::optional<T> take(Shared& shared) {
        std::lock_guard lock(shared.mutex);
        if (shared.items.empty()) return std::nullopt;
        T item = std::move(shared.items.front());
        shared.items.pop_front();
        return item;
    }

    void drop() {
        if (!shared_) return;
        cancel();
        QObject* context = nullptr;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->dropped = true;
            shared_->waiter = {};
            context = std::exchange(shared_->waiterContext, nullptr);
            shared_->items.clear();
        }
        if (context) context->deleteLater();
        shared_.reset();
    }

    std::shared_ptr<Shared> shared_;
};

}  // namespace quillmoor
