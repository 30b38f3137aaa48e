// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Timing for the screen benchmarks: wall time beside the calling thread's CPU time. On the GUI
// thread (which also draws offscreen) the CPU time leaves out the waits for the next frame.

#include <time.h>

#include <chrono>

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

}  // namespace quillmoor::bench
