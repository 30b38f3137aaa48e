// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Large buffers that are filled once on the start-up path (a file read whole, a parser's tables)
// pay for every 4 KiB page they touch: the kernel zeroes it and maps it on a fault of its own,
// which in a virtual machine costs several microseconds. Asking for transparent huge pages maps
// such a buffer 2 MiB at a time instead. Only advice: where the system has none to give (huge
// pages off, a small buffer), nothing changes.

#include <cstddef>

namespace quillmoor {

// Buffers smaller than this are left alone: they cover no whole huge page worth asking for.
inline constexpr std::size_t hugePageWorthBytes = std::size_t{4} << 20;

// Advises huge pages for the whole pages inside [data, data + size). Call before the memory is
// first touched; memory already touched keeps its small pages.
void preferHugePages(const void* data, std::size_t size);

}  // namespace quillmoor
