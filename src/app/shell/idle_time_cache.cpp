// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/idle_time_cache.h"

namespace quillmoor {

// Keeps an idle-time answer fresh: the timer and the constructor's first call go through
// refresh(), which hands the lookup to a worker that writes into the shared state.
IdleTimeCache::IdleTimeCache(LookUp lookUp, std::chrono::milliseconds every, QObject* parent)
    : QObject(parent), lookUp_(std::move(lookUp)) {
    timer_.setInterval(every);
    connect(&timer_, &QTimer::timeout, this, &IdleTimeCache::refresh);
    timer_.start();
    refresh();
}

void IdleTimeCache::refresh() {
    // exchange() returns the old value, so a tick during an unfinished lookup is dropped, not
    // queued.
    if (state_->asking.exchange(true)) return;
    queue_.async([lookUp = lookUp_, state = state_] {
        state->latest.set(lookUp());
        state->asking.store(false);
    });
}

}  // namespace quillmoor
