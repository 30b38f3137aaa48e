// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How often a value that changes while an action runs (a progress bar's value, a running figure)
// reaches a screen reader: a reader told every change stutters or falls silent. A new value is said
// once a second has passed since the last one said, the last value of an action at once and then
// nothing more until the next action; a value is never said twice in a row. Between those, the value said before
// stands, and a later change carries the newest value: the visible figures follow every change, the said one only its
// pace.
//
// The clock is the app's steady clock (AppContext::steadyClock), in seconds; a test hands in one it
// moves itself.
//
// Thread: GUI thread.

#include <QString>
#include <chrono>
#include <functional>

namespace quillmoor {

class ReadingPace {
public:
    using Clock = std::function<double()>;

    explicit ReadingPace(Clock clock = {});

    void setClock(Clock clock);
    // Takes `value` as the one said when it is due (`last`: the action's final value, due at once).
    // True when the value said changed.
    bool offer(const QString& value, bool last = false);
    // A new action: its first value is said at once (again, when the last one ended on it).
    void restart();
    // Nothing more is said for a second from now, the action's last value alone excepted: an
    // action's display coming up changes much at once, and a value said among it is fetched late.
    void hold();
    // Seconds until a new value may be said after the one said last: 0 when it may now.
    double dueIn() const;
    // How long `value`, held back by the pace, waits until it may be said (its owner offers it
    // again then, unless a newer value came first): 0 when there is nothing to wait for, because it
    // is the value said or the action's last value was said.
    std::chrono::milliseconds heldBackFor(const QString& value) const;
    const QString& said() const { return said_; }
    // The action's last value was said.
    bool ended() const { return ended_; }

    // How long a said value stands at least, in seconds.
    static constexpr double interval = 1.0;

private:
    Clock clock_;
    QString said_;
    double saidAt_ = 0;
    bool saidAny_ = false;
    bool ended_ = false;  // the action's last value was said
};

}  // namespace quillmoor
