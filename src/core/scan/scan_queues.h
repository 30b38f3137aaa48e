// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The queues that walks and app listings run on, and the scans running on them. Whoever runs
// scans makes one set and hands it on (the application to the session and its screens; tests and
// tools their own); every Walker and every scan context holds it, so it lives as long as the last
// job that may still queue work on it.
//
// When the last holder lets go, each queue waits at most `stopLimit` for the items already given
// to it and logs what it leaves behind; a job parked in the kernel (a hung network folder) holds
// the set itself, so quitting never waits for it. cancelAll() stops every scan still running, for
// quitting: it returns at once.
//
// Thread: any.

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "support/dispatch_queue.h"

namespace quillmoor {

// A running scan as the queues see it: something that can be told to stop.
class ScanHandle {
public:
    virtual ~ScanHandle() = default;
    virtual void cancel() = 0;
};

class ScanQueues {
public:
    explicit ScanQueues(std::chrono::milliseconds stopLimit = DispatchQueue::ownedLimit);
    ScanQueues(const ScanQueues&) = delete;
    ScanQueues& operator=(const ScanQueues&) = delete;

    // The walkers' jobs ("quillmoor.walker", ".walker.utility"): a thread for every job, since
    // the walker bounds its own jobs and a parked one must not hold a slot.
    DispatchQueue& jobs(QualityOfService qos);
    // The walkers' batch timers ("quillmoor.walker.timer", ".walker.timer.utility").
    DispatchQueue& timers(QualityOfService qos);

    DispatchQueue apps;       // "quillmoor.apps": listing and sizing installed apps
    DispatchQueue appsModel;  // "quillmoor.appsModel": matching apps with their data

    // Remembers a scan until it ends (held weakly).
    void track(const std::shared_ptr<ScanHandle>& scan);
    // Cancels every scan still running, as dropping each stream would; each still delivers its
    // final events. Waits for no job.
    void cancelAll();

private:
    DispatchQueue jobs_;
    DispatchQueue utilityJobs_;
    DispatchQueue timers_;
    DispatchQueue utilityTimers_;

    std::mutex mutex_;
    std::vector<std::weak_ptr<ScanHandle>> scans_;
};

}  // namespace quillmoor
