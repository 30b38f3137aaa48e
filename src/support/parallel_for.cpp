// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "support/log.h"

namespace quillmoor {

// Threads take the next index from one shared atomic counter, so no index runs twice and a thread
// done with a short part simply fetches another. The calling thread runs the same loop as its
// helpers and then joins them. Only after that join is the error read without its lock, and only
// then may the locals the helpers hold by reference go away.
void parallelFor(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& body) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto work = [&] {
        while (!failed.load(std::memory_order_relaxed)) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                body(i);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::jthread> helpers;
    // The caller counts as one of the threads: width 4 and count 10 give 3 helpers, while a width
    // or count of 0 or 1 gives none.
    const std::size_t extra = std::min(width, count) > 1 ? std::min(width, count) - 1 : 0;
    helpers.reserve(extra);
    for (std::size_t t = 0; t < extra; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error& e) {
            qCWarning(logSupport) << "Fewer threads for parallel work than asked:" << e.what();
            break;
        }
    }
    work();
    helpers.clear();  // joins
    if (error) std::rethrow_exception(error);
}

}  // namespace quillmoor
