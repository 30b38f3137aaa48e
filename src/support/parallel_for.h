// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// parallelFor: runs body(i) for every i in [0, count) on up to `width` threads, the calling thread
// one of them, and returns once all have run. For work of many independent parts on the start-up
// path (decoding or copying thousands of findings), where much of the time is the kernel handing
// out fresh memory: each thread allocates from its own heap, so those faults run side by side.
//
// The first exception a body throws is rethrown here once every thread has ended; the parts not
// started by then are skipped. A thread that cannot be started is logged and its share is done by
// the others.

#include <cstddef>
#include <functional>

namespace quillmoor {

void parallelFor(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& body);

}  // namespace quillmoor
