// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/page_cache.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace quillmoor::platform {

// Maps the file, asks mincore about one window of pages after another and sums the resident bytes.
// Length 0 answers 0 before mmap, which refuses an empty mapping; a failed call gives nullopt, not
// a partial sum.
std::optional<std::int64_t> cachedBytes(int fd, std::int64_t length) {
    if (length <= 0) return length == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    void* mapping = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) return std::nullopt;
    const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    // A window at a time keeps the residency vector small for a file of many gigabytes.
    std::array<unsigned char, 4096> resident{};
    // A whole number of pages, so that each address given to mincore stays page-aligned, as it
    // requires: 16 MiB with 4096-byte pages.
    const std::int64_t window = page * static_cast<std::int64_t>(resident.size());
    std::int64_t cached = 0;
    bool known = true;
    for (std::int64_t offset = 0; offset < length && known; offset += window) {
        const std::int64_t span = std::min(window, length - offset);
        if (::mincore(static_cast<char*>(mapping) + offset, static_cast<std::size_t>(span), resident.data()) != 0) {
            known = false;
            break;
        }
        const std::int64_t pages = (span + page - 1) / page;
        for (std::int64_t p = 0; p < pages; ++p) {
            // Only the low bit is defined. In a 5000-byte file with 4096-byte pages, the second
            // page counts 904.
            if (resident[static_cast<std::size_t>(p)] & 1) cached += std::min(page, span - p * page);
        }
    }
    ::munmap(mapping, static_cast<std::size_t>(length));
    if (!known) return std::nullopt;
    return cached;
}

}  // namespace quillmoor::platform
