// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waits for work already under way to be done: a test that checks an answer was dropped or a
// deferred call did not run, or that holds its next step until an answer has come, waits for the
// queue or the event loop to catch up instead of for a time.

#include <QObject>
#include <atomic>
#include <memory>

#include "support/dispatch_queue.h"
#include "support/queued_call.h"

namespace quillmoor::testing {

// Waits until every item queued on the serial `queue` so far has run and whatever those items
// posted back to this thread (the answer to an awaiting coroutine) has been handled here: a call
// posted from the queue after them comes back after theirs.
inline bool settled(DispatchQueue& queue) {
    auto reached = std::make_shared<std::atomic<bool>>(false);
    auto* context = new QObject;
    queue.async([reached, context] {
        postQueued(context, [reached, context] {
            delete context;
            reached->store(true);
        });
    });
    return waitFor([&] { return reached->load(); });
}

// Waits until every call posted to this thread so far (a deferred pass, a coroutine's resumption)
// has been handled: one posted after them comes back after them.
inline bool postedCallsHandled() {
    auto reached = std::make_shared<bool>(false);
    QObject context;
    postQueued(&context, [reached] { *reached = true; });
    return waitFor([&] { return *reached; });
}

}  // namespace quillmoor::testing
