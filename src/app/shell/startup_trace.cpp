// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/startup_trace.h"

#include <unistd.h>

#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace quillmoor::StartupTrace {

namespace {

// Milliseconds since the process started, from its start time in /proc/self/stat (field 22, in
// clock ticks since boot) and the boot-time clock; -1 when unknown.
double processAgeMs() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));  // from field 3, the state
    std::string field;
    for (int i = 3; i < 22 && (fields >> field); ++i) {
    }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
            static_cast<double>(startTicks) / ticks) *
           1000.0;
}

}  // namespace

bool enabled() {
    static const bool on = [] {
        const char* value = std::getenv("QUILLMOOR_TRACE_STARTUP");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return on;
}

void mark(const char* stage) {
    if (!enabled()) return;
    // The process's age once, at the first stage; later stages add the steady clock's time since.
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point first = Clock::now();
    static const double ageAtFirst = processAgeMs();
    const double since = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    std::fprintf(stderr, "startup: %7.1f ms %s\n", ageAtFirst < 0 ? since : ageAtFirst + since, stage);
}

void markFirstFrame(QQuickWindow* window) {
    if (!enabled() || !window) return;
    // Once: a render thread may swap a second frame before the first, queued, call has run here.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { mark("first frame"); }, Qt::SingleShotConnection);
}

}  // namespace quillmoor::StartupTrace
