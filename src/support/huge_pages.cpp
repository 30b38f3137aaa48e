// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "support/error_text.h"
#include "support/log.h"

namespace quillmoor {

void preferHugePages(const void* data, std::size_t size) {
    if (!data || size < hugePageWorthBytes) return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down, so the advice never touches a page shared with
    // neighbouring data: with 4096-byte pages, data at 5000 begins at 8192. The mask relies on the
    // page size being a power of two.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(pageSize - 1);
    // Without this, an end below the start would make the unsigned length wrap round.
    if (end <= begin) return;
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) {
        // Kernels without transparent huge pages say EINVAL: the buffer simply keeps small pages.
        qCDebug(logSupport) << "No huge pages for a large buffer:" << errorText(errno).c_str();
    }
}

}  // namespace quillmoor
