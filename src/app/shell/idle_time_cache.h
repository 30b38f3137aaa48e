// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's idle time for views that ask often (the raccoon looks every few seconds): the desktop
// is asked on a worker every `every`, and readers get the latest answer at once, never blocking the
// GUI thread on the bus. Unknown until the first answer arrives.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "support/dispatch_queue.h"
#include "support/locked.h"

namespace quillmoor {

class IdleTimeCache : public QObject {
    Q_OBJECT

public:
    using LookUp = std::function<std::optional<double>()>;

    IdleTimeCache(LookUp lookUp, std::chrono::milliseconds every, QObject* parent = nullptr);

    // The seconds since the last input as last asked; nullopt while unknown.
    std::optional<double> latest() const { return state_->latest.get(); }

    // Asks again now (unless a question is still out).
    void refresh();

private:
    struct State {
        Locked<std::optional<double>> latest;
        std::atomic<bool> asking = false;
    };

    LookUp lookUp_;
    // Shared with the worker, so a question still out when the cache goes touches nothing freed.
    std::shared_ptr<State> state_ = std::make_shared<State>();
    QTimer timer_;
    // Its items hold only the state: going waits at most ownedLimit for a question stuck on the
    // bus (logged past it).
    DispatchQueue queue_{"quillmoor.idle", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
                         DispatchQueue::ownedLimit};
};

}  // namespace quillmoor
