// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/session_queues.h"

namespace quillmoor {

// Each queue runs its items one at a time in order, while different queues can overlap, so a long
// measuring does not hold up a pick check.
SessionQueues::SessionQueues(std::chrono::milliseconds stopLimit)
    : session("quillmoor.session", DispatchQueue::Kind::serial, QualityOfService::userInitiated, 0, stopLimit),
      utilityTag("quillmoor.session.utility", DispatchQueue::Kind::serial, QualityOfService::utility, 0, stopLimit),
      pick("quillmoor.pick", DispatchQueue::Kind::serial, QualityOfService::userInitiated, 0, stopLimit),
      measure("quillmoor.measure", DispatchQueue::Kind::serial, QualityOfService::utility, 0, stopLimit) {}

// The pointers lead into this object and are valid only while it lives.
std::vector<DispatchQueue*> SessionQueues::all() {
    return {&session, &utilityTag, &pick, &measure};
}

}  // namespace quillmoor
