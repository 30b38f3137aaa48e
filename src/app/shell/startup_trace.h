// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The start-up trace: with QUILLMOOR_TRACE_STARTUP set (to anything but "" or "0"), each stage of
// a launch prints one line to stderr, "startup: <ms> ms <stage>", the milliseconds counted from
// the process's start (as the kernel recorded it, to its 10 ms clock tick) so that loading the
// program counts too. Without the variable nothing is measured or printed.

class QQuickWindow;

namespace quillmoor::StartupTrace {

bool enabled();
void mark(const char* stage);
// Marks "first frame" once, when `window` swaps its first frame.
void markFirstFrame(QQuickWindow* window);

}  // namespace quillmoor::StartupTrace
