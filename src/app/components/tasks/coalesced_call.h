// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One call on the next event-loop turn, however often it is asked for in this one: a view model
// hears several session signals for one change and must make one pass for them, not one each.
// `flush()` makes a pending call now (a test or a view that needs the result at once); `cancel()`
// drops it, for a pass that runs anyway. Lives inside its owner: a call still queued when the
// owner goes is dropped with it. Thread: the owner's.

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

namespace quillmoor {

class CoalescedCall {
public:
    CoalescedCall(QObject* owner, std::function<void()> call) : owner_(owner), call_(std::move(call)) {}
    CoalescedCall(const CoalescedCall&) = delete;
    CoalescedCall& operator=(const CoalescedCall&) = delete;

    void schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            owner_, [this] { flush(); }, Qt::QueuedConnection);
    }
    void flush() {
        if (pending_) call_();
    }
    void cancel() { pending_ = false; }
    bool pending() const { return pending_; }

private:
    QObject* owner_;
    std::function<void()> call_;
    bool pending_ = false;
};

}  // namespace quillmoor
