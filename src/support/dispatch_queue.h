// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Dispatch queues: a labelled FIFO of work items run by worker threads of our own.
//
//  - serial: one item at a time, in the order they were queued;
//  - concurrent: up to `width` items at once (default: the number of cores), started in order;
//    with `unboundedWidth` a thread is started whenever no idle one is free, for owners that bound
//    their own concurrency and must not wait behind items blocked in the kernel.
//
// The quality of service sets the workers' priority: userInitiated runs at normal priority,
// utility at lower CPU priority (nice 10) and the lowest best-effort I/O priority, so background scans do
// not slow the desktop. Threads start on demand and stop after a short idle time.
//
// The destructor waits for the items already queued, at most `destroyLimit` (by default without a limit).
// Past the limit it returns and leaves the rest to the workers, which keep the queue's state alive
// until they end: items of such a queue must hold what they use (shared pointers), never their
// owner, so that an owner whose item is blocked in the kernel (a hung mount) can still go.
//
// A worker thread that cannot be started (the system is out of threads) is logged and the item
// stays queued: a running worker takes it when it is free, or the next async() tries again.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmoor {

enum class QualityOfService { userInitiated, utility };

class DispatchQueue {
public:
    enum class Kind { serial, concurrent };
    static constexpr std::size_t unboundedWidth = static_cast<std::size_t>(-1);

    static constexpr auto noLimit = std::chrono::milliseconds::max();
    // For a queue owned by an object whose items hold nothing of it (awaited through offMain by a
    // guarded coroutine, or posting back through a guard): closing a window or quitting never
    // waits longer for an item blocked in the kernel.
    static constexpr auto ownedLimit = std::chrono::milliseconds(500);

    DispatchQueue(std::string label, Kind kind, QualityOfService qos, std::size_t width = 0,
                  std::chrono::milliseconds destroyLimit = noLimit);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Queues `work`; returns at once. Callable from any thread.
    void async(std::function<void()> work);

    const std::string& label() const { return shared_->label; }
    QualityOfService qos() const { return shared_->qos; }
    std::size_t width() const { return shared_->width; }

    // Gives the calling thread the CPU and I/O priority of `qos`.
    static void applyToCurrentThread(QualityOfService qos);

    // Starts a detached thread running `body`; throws std::system_error when it cannot. Tests
    // replace it to make thread creation fail; nullptr restores the default.
    using ThreadStarter = void (*)(std::function<void()> body);
    static void setThreadStarter(ThreadStarter starter);

private:
    // What the workers use; they share it, so that a queue left at destruction outlives its owner.
    struct Shared {
        const std::string label;
        const QualityOfService qos;
        const std::size_t width;

        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable drained;
        std::deque<std::function<void()>> pending;
        std::size_t threads = 0;  // live worker threads
        std::size_t idle = 0;     // of which waiting for work
        std::size_t running = 0;  // items being run
        bool stopping = false;
    };

    static void startWorker(const std::shared_ptr<Shared>& shared);
    static void workerLoop(Shared& shared);

    const std::shared_ptr<Shared> shared_;
    const std::chrono::milliseconds destroyLimit_;
};

}  // namespace quillmoor
