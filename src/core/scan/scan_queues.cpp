// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/scan_queues.h"

namespace quillmoor {

// Sets up the six queues that scans and app listings use, chooses between them by quality of
// service, and keeps a weak list of running scans so that they can be stopped together. The list
// is the state that track and cancelAll share, guarded by one mutex.
ScanQueues::ScanQueues(std::chrono::milliseconds stopLimit)
    : apps("quillmoor.apps", DispatchQueue::Kind::serial, QualityOfService::utility, 0, stopLimit),
      appsModel("quillmoor.appsModel", DispatchQueue::Kind::serial, QualityOfService::utility, 0, stopLimit),
      jobs_("quillmoor.walker", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated,
            DispatchQueue::unboundedWidth, stopLimit),
      utilityJobs_("quillmoor.walker.utility", DispatchQueue::Kind::concurrent, QualityOfService::utility,
                   DispatchQueue::unboundedWidth, stopLimit),
      timers_("quillmoor.walker.timer", DispatchQueue::Kind::serial, QualityOfService::userInitiated, 0, stopLimit),
      utilityTimers_("quillmoor.walker.timer.utility", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
                     stopLimit) {}

DispatchQueue& ScanQueues::jobs(QualityOfService qos) {
    // Any class other than utility lands on the user-initiated queue.
    return qos == QualityOfService::utility ? utilityJobs_ : jobs_;
}

DispatchQueue& ScanQueues::timers(QualityOfService qos) {
    return qos == QualityOfService::utility ? utilityTimers_ : timers_;
}

void ScanQueues::track(const std::shared_ptr<ScanHandle>& scan) {
    std::lock_guard lock(mutex_);
    // Ended scans are dropped on each new entry, which keeps the list from growing with every scan
    // made.
    std::erase_if(scans_, [](const auto& s) { return s.expired(); });
    scans_.push_back(scan);
}

void ScanQueues::cancelAll() {
    std::vector<std::shared_ptr<ScanHandle>> live;
    {
        std::lock_guard lock(mutex_);
        for (const auto& s : scans_) {
            // The strong pointer keeps the scan alive until its cancel call has returned, even if
            // its owner lets go meanwhile.
            if (auto scan = s.lock()) live.push_back(std::move(scan));
        }
    }
    // Outside the lock: a scan's cancel takes its own locks.
    for (const auto& scan : live) scan->cancel();
}

}  // namespace quillmoor
