// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A one-shot timer that counts time on the continuous clock (CLOCK_BOOTTIME), so a wait of 60 s
// still ends 60 s later when the machine slept in between. Qt timers count CLOCK_MONOTONIC, which
// stops in suspend, so the timer wakes at least every 30 s and re-checks its deadline.
//
// Lives on the thread that creates it (which must run a Qt event loop); emits `fired` there once.
// Deleting it cancels it.

#include <QObject>
#include <QTimer>
#include <chrono>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace quillmoor {

class ContinuousTimer : public QObject {
    Q_OBJECT
public:
    explicit ContinuousTimer(std::chrono::milliseconds delay, QObject* parent = nullptr);

    // Seconds on the continuous clock since boot.
    static std::chrono::nanoseconds bootClock();

    // Resumes `delay` later on the continuous clock, through the calling thread's event loop.
    static QCoro::Task<void> sleep(std::chrono::milliseconds delay);

signals:
    void fired();

private:
    void check();

    std::chrono::nanoseconds deadline_;
    QTimer timer_;
};

}  // namespace quillmoor
