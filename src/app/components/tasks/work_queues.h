// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The work queues of objects that QML makes and drops (a preview, a row's lookup, a settings
// tab): such an object must not own a queue, or closing its screen would wait for an item blocked
// in the kernel. One set per app context, each queue made at its first use by its label.
//
// stop() (and the destructor) ends them all side by side, waiting at most `limit` in all for the
// items queued so far; a queue still busy past it is logged and left to its workers, whose items
// must hold only what they use. A queue asked for after stop() is made afresh. A queue is handed
// out shared: one taken on another thread (an image provider's) while stop() runs stays whole
// until that caller lets go of it, and goes then.
//
// Thread: any.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "support/dispatch_queue.h"

namespace quillmoor {

class WorkQueues {
public:
    struct Spec {
        const char* label;
        DispatchQueue::Kind kind;
        QualityOfService qos;
        std::size_t width = 0;
    };

    static constexpr auto stopLimit = DispatchQueue::ownedLimit;

    explicit WorkQueues(std::chrono::milliseconds limit = stopLimit);
    ~WorkQueues();
    WorkQueues(const WorkQueues&) = delete;
    WorkQueues& operator=(const WorkQueues&) = delete;

    // The queue of `spec.label`, made with `spec` at its first use.
    std::shared_ptr<DispatchQueue> get(const Spec& spec);
    // Ends every queue; true when all finished what was queued within the limit.
    bool stop();

private:
    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<DispatchQueue>> queues_;
};

}  // namespace quillmoor
