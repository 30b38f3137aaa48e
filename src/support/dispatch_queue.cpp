// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/dispatch_queue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>

#include "support/log.h"

namespace quillmoor {

namespace {

constexpr auto idleTimeout = std::chrono::seconds(5);

// ioprio_set(2) has no glibc wrapper.
constexpr int ioprioWhoProcess = 1;  // IOPRIO_WHO_PROCESS (a thread id here)
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassBestEffort = 2;

void startDetached(std::function<void()> body) {
    std::thread(std::move(body)).detach();
}

std::atomic<DispatchQueue::ThreadStarter> threadStarter{&startDetached};

}  // namespace

void DispatchQueue::setThreadStarter(ThreadStarter starter) {
    threadStarter = starter ? starter : &startDetached;
}

DispatchQueue::DispatchQueue(std::string label, Kind kind, QualityOfService qos, std::size_t width)
    : label_(std::move(label)),
      qos_(qos),
      width_(kind == Kind::serial ? 1 : (width ? width : std::max(1u, std::thread::hardware_concurrency()))) {}

DispatchQueue::~DispatchQueue() {
    std::unique_lock lock(mutex_);
    // Items left without a worker (none could be started) run here rather than never.
    while (threads_ == 0 && !pending_.empty()) {
        auto work = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
    drained_.wait(lock, [&] { return pending_.empty() && running_ == 0; });
    stopping_ = true;
    wake_.notify_all();
    drained_.wait(lock, [&] { return threads_ == 0; });
}

void DispatchQueue::async(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
    if (idle_ > 0) wake_.notify_one();
    // Idle workers take at most one queued item each; start a worker for the rest, so that an
    // item never waits behind one that happens to block while a worker could still be added.
    if (pending_.size() > idle_ && threads_ < width_) {
        // Counted only once the thread exists, so a failed start leaves the count true.
        try {
            threadStarter.load()([this] { workerLoop(); });
            ++threads_;
        } catch (const std::system_error& error) {
            qCWarning(logPlatform) << "Queue" << label_.c_str()
                                   << "could not start a worker, the item waits:" << error.what();
        }
    }
}

void DispatchQueue::applyToCurrentThread(QualityOfService qos) {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    const bool utility = qos == QualityOfService::utility;
    ::setpriority(PRIO_PROCESS, tid, utility ? 10 : 0);
    // Utility work gets the lowest best-effort I/O level, not the idle class: under sustained disk
    // load the idle class can wait for seconds, long enough for a scan to give its jobs up as stalled.
    const int ioprio = (ioprioClassBestEffort << ioprioClassShift) | (utility ? 7 : 4);
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, static_cast<int>(tid), ioprio);
}

void DispatchQueue::workerLoop() {
    pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
    applyToCurrentThread(qos_);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (pending_.empty()) {
            ++idle_;
            const bool woke = wake_.wait_for(lock, idleTimeout, [&] { return stopping_ || !pending_.empty(); });
            --idle_;
            if (!woke || (stopping_ && pending_.empty())) break;
        }
        auto work = std::move(pending_.front());
        pending_.pop_front();
        ++running_;
        lock.unlock();
        work();
        work = nullptr;  // release captures outside the lock
        lock.lock();
        --running_;
        if (pending_.empty() && running_ == 0) drained_.notify_all();
    }
    --threads_;
    drained_.notify_all();
}

}  // namespace quillmoor
