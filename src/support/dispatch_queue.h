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
// The destructor waits for the items already queued; queue owners therefore outlive their work.
//
// A worker thread that cannot be started (the system is out of threads) is logged and the item
// stays queued: a running worker takes it when it is free, or the next async() tries again.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

    DispatchQueue(std::string label, Kind kind, QualityOfService qos, std::size_t width = 0);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Queues `work`; returns at once. Callable from any thread.
    void async(std::function<void()> work);

    const std::string& label() const { return label_; }
    QualityOfService qos() const { return qos_; }
    std::size_t width() const { return width_; }

    // Gives the calling thread the CPU and I/O priority of `qos`.
    static void applyToCurrentThread(QualityOfService qos);

    // Starts a detached thread running `body`; throws std::system_error when it cannot. Tests
    // replace it to make thread creation fail; nullptr restores the default.
    using ThreadStarter = void (*)(std::function<void()> body);
    static void setThreadStarter(ThreadStarter starter);

private:
    void workerLoop();

    const std::string label_;
    const QualityOfService qos_;
    const std::size_t width_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> pending_;
    std::size_t threads_ = 0;  // live worker threads
    std::size_t idle_ = 0;     // of which waiting for work
    std::size_t running_ = 0;  // items being run
    bool stopping_ = false;
};

}  // namespace quillmoor
