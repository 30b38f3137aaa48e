// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Timing for the screen benchmarks: wall time beside the calling thread's CPU time. On the GUI
// thread (which also draws offscreen) the CPU time leaves out the waits for the next frame.

#include <time.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace quillmoor::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timed {
    double wall = 0;
    double cpu = 0;  // the calling thread's
};

// Started when made; read() gives the time since.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = threadCpuMs();
    Timed read() const { return {ms(Clock::now() - wall), threadCpuMs() - cpu}; }
};

// The median of the wall times and, apart, of the CPU times.
inline Timed median(std::vector<Timed> runs) {
    std::vector<double> wall, cpu;
    for (const auto& r : runs) {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// Runs the event loop until `done`.
inline void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Waits for the window's next swapped frame.
inline void nextFrame(QQuickWindow& window) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    waitFor([&] { return swapped; });
    QObject::disconnect(connection);
}

// Runs the event loop for `quiet`, so running animations end before the next timed action.
inline void settle(std::chrono::milliseconds quiet) {
    for (const auto until = Clock::now() + quiet; Clock::now() < until;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace quillmoor::bench
