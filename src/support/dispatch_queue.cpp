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

// The queue whose worker this thread is, if any: a queue may be destroyed by one of its own items
// (it released the last holder of the queue's owner), and must not wait for that item.
thread_local const void* workerOf = nullptr;

}  // namespace

void DispatchQueue::setThreadStarter(ThreadStarter starter) {
    threadStarter = starter ? starter : &startDetached;
}

DispatchQueue::DispatchQueue(std::string label, Kind kind, QualityOfService qos, std::size_t width,
                             std::chrono::milliseconds destroyLimit)
    // Braces, not make_shared: clang 14 cannot build an aggregate from parentheses.
    : shared_(new Shared{
          .label = std::move(label),
          .qos = qos,
          .width = kind == Kind::serial ? 1 : (width ? width : std::max(1u, std::thread::hardware_concurrency())),
          .mutex = {},
          .wake = {},
          .drained = {},
          .pending = {}}),
      destroyLimit_(destroyLimit) {}

DispatchQueue::~DispatchQueue() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    // Destroyed by one of its own items: that item is not waited for, and this thread is busy.
    const std::size_t self = workerOf == &s ? 1 : 0;
    // Items left without a worker (none could be started, or the only one is this thread) run
    // here rather than never.
    while (s.threads == self && !s.pending.empty()) {
        auto work = std::move(s.pending.front());
        s.pending.pop_front();
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
    const auto drained = [&] { return s.pending.empty() && s.running == self; };
    if (destroyLimit_ == noLimit) {
        s.drained.wait(lock, drained);
    } else if (!s.drained.wait_for(lock, destroyLimit_, drained)) {
        // The workers finish what is left on their own, with the state they share.
        qCWarning(logPlatform) << "Queue" << s.label.c_str() << "left with" << s.running << "running and"
                               << s.pending.size() << "queued items: they did not finish in time";
        s.stopping = true;
        s.wake.notify_all();
        return;
    }
    s.stopping = true;
    s.wake.notify_all();
    s.drained.wait(lock, [&] { return s.threads == self; });
}

void DispatchQueue::async(std::function<void()> work) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    s.pending.push_back(std::move(work));
    if (s.idle > 0) s.wake.notify_one();
    // Idle workers take at most one queued item each; start a worker for the rest, so that an
    // item never waits behind one that happens to block while a worker could still be added.
    if (s.pending.size() > s.idle && s.threads < s.width) startWorker(shared_);
}

// Called with the mutex held. Counted only once the thread exists, so a failed start leaves the
// count true.
void DispatchQueue::startWorker(const std::shared_ptr<Shared>& shared) {
    try {
        threadStarter.load()([shared] { workerLoop(*shared); });
        ++shared->threads;
    } catch (const std::system_error& error) {
        qCWarning(logPlatform) << "Queue" << shared->label.c_str()
                               << "could not start a worker, the item waits:" << error.what();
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

void DispatchQueue::workerLoop(Shared& s) {
    pthread_setname_np(pthread_self(), s.label.substr(0, 15).c_str());
    applyToCurrentThread(s.qos);
    workerOf = &s;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.pending.empty()) {
            ++s.idle;
            const bool woke = s.wake.wait_for(lock, idleTimeout, [&] { return s.stopping || !s.pending.empty(); });
            --s.idle;
            if (!woke || (s.stopping && s.pending.empty())) break;
        }
        auto work = std::move(s.pending.front());
        s.pending.pop_front();
        ++s.running;
        lock.unlock();
        work();
        work = nullptr;  // release captures outside the lock
        lock.lock();
        --s.running;
        if (s.pending.empty() && s.running <= 1) s.drained.notify_all();
    }
    --s.threads;
    s.drained.notify_all();
}

}  // namespace quillmoor
