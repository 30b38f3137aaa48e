// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How much of a file the page cache holds: reads from memory cost nothing a second thread would
// make worse, reads from a spinning disk do.

#include <cstdint>
#include <optional>

namespace quillmoor::platform {

// The bytes of the open regular file, `length` long, that are in the page cache now (mincore on a
// read-only mapping, which reads nothing from the disk); nullopt when the file cannot be mapped.
std::optional<std::int64_t> cachedBytes(int fd, std::int64_t length);

}  // namespace quillmoor::platform
