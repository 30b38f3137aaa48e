// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The work queues of one session, made with it (or handed to it) and passed to what it runs. When
// the last holder lets go they stop, each waiting at most `stopLimit` for the items already given
// to it and logging the ones it leaves behind: quitting never hangs on an item parked in the
// kernel (a disk reading on a hung network home). Tests and standalone tools make their own.

#include <chrono>
#include <vector>

#include "support/dispatch_queue.h"

namespace quillmoor {

class SessionQueues {
public:
    explicit SessionQueues(std::chrono::milliseconds stopLimit = DispatchQueue::ownedLimit);
    SessionQueues(const SessionQueues&) = delete;
    SessionQueues& operator=(const SessionQueues&) = delete;

    DispatchQueue session;     // "quillmoor.session": scans' folding at the user's request, reads, saves
    DispatchQueue utilityTag;  // "quillmoor.session.utility": background scans' folding, freeing old lists
    DispatchQueue pick;        // "quillmoor.pick": checks of picks and of what a clean may take
    DispatchQueue measure;     // "quillmoor.measure": the storage measuring after a scan

    std::vector<DispatchQueue*> all();
};

}  // namespace quillmoor
