// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/continuous_timer.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

namespace quillmoor {
namespace {

// Checks that a zero-delay timer fires once, from the event loop, and that one deleted early stays
// silent.
TEST(ContinuousTimer, FiresOnceThroughTheLoopAndNotAfterDeletion) {
    int fired = 0;
    auto* timer = new ContinuousTimer(std::chrono::milliseconds(0));
    QObject::connect(timer, &ContinuousTimer::fired, [&] { ++fired; });  // connected after a zero delay
    auto* cancelled = new ContinuousTimer(std::chrono::milliseconds(5));
    // Adds 100 so a stray fire is recognisable: the total would be 101.
    QObject::connect(cancelled, &ContinuousTimer::fired, [&] { fired += 100; });
    delete cancelled;

    QEventLoop loop;
    // Runs well past the deleted timer's 5 ms.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 1);
    delete timer;
}

}  // namespace
}  // namespace quillmoor
