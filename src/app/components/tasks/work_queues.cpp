// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/tasks/work_queues.h"

#include <thread>
#include <vector>

#include "support/log.h"

namespace quillmoor {

// Hands out shared queues by label and ends them together. get() and stop() meet only at the map,
// which the mutex guards; stop() takes the queues out of it and ends them without the lock, and
// the destructor goes through stop() as well.
WorkQueues::WorkQueues(std::chrono::milliseconds limit) : limit_(limit) {}

WorkQueues::~WorkQueues() {
    stop();
}

std::shared_ptr<DispatchQueue> WorkQueues::get(const Spec& spec) {
    const std::lock_guard lock(mutex_);
    // A new label yields a null pointer, filled below; for a known label the rest of `spec` is
    // ignored.
    auto& queue = queues_[spec.label];
    if (!queue) queue = std::make_shared<DispatchQueue>(spec.label, spec.kind, spec.qos, spec.width, limit_);
    return queue;
}

bool WorkQueues::stop() {
    std::map<std::string, std::shared_ptr<DispatchQueue>> stopping;
    {
        const std::lock_guard lock(mutex_);
        // Emptying the map under the lock lets get() go on during the wait.
        stopping.swap(queues_);
    }
    if (stopping.empty()) return true;
    const auto start = std::chrono::steady_clock::now();
    {
        // Side by side, so the whole stop takes one limit, not one per queue.
        std::vector<std::jthread> stoppers;
        // Each thread drops one reference, and the vector's end joins them all, so the time taken
        // below covers every one.
        for (auto& entry : stopping)
            stoppers.emplace_back([queue = std::move(entry.second)]() mutable { queue.reset(); });
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Taking exactly the limit counts as late.
    const bool inTime = took < limit_;
    if (!inTime)
        qCWarning(logApp) << "work queues: stopping took" << took.count() << "ms, past the limit of" << limit_.count()
                          << "ms; what still runs is left behind";
    return inTime;
}

}  // namespace quillmoor
