// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/continuous_timer.h"

#include <qcoro/qcorosignal.h>
#include <time.h>

#include <algorithm>

namespace quillmoor {

namespace {

constexpr auto longestStep = std::chrono::seconds(30);

}  // namespace

ContinuousTimer::ContinuousTimer(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), deadline_(bootClock() + delay) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &ContinuousTimer::check);
    // The first wake goes through the event loop even for a zero delay, so `fired` never comes
    // before the caller connected to it.
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(std::min<std::chrono::nanoseconds>(delay, longestStep)));
}

std::chrono::nanoseconds ContinuousTimer::bootClock() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

QCoro::Task<void> ContinuousTimer::sleep(std::chrono::milliseconds delay) {
    ContinuousTimer timer(delay);
    co_await qCoro(&timer, &ContinuousTimer::fired);
}

void ContinuousTimer::check() {
    const auto left = deadline_ - bootClock();
    if (left <= std::chrono::nanoseconds::zero()) {
        emit fired();
        return;
    }
    const auto step = std::min<std::chrono::nanoseconds>(left, longestStep);
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(step));
}

}  // namespace quillmoor
