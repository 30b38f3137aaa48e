// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading files without leaving traces: the duplicate finder reads the user's files, and neither
// their access times (the large-files list shows them as "last opened") nor the page cache should
// remember that it did.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/file_ops.h"

namespace quillmoor::platform {

// Opens `path` read-only without following a final symbolic link and without blocking (a FIFO
// named like a document never hangs the caller), with O_NOATIME; where the kernel refuses it (a
// file owned by someone else) the open is retried without. The descriptor is returned only for a
// regular file, whose status then fills `status`; anything else gives an invalid Fd.
Fd openQuiet(const std::string& path, struct stat* status);
// As openQuiet, but never without O_NOATIME: a file whose access time stands for its last use (a
// program in the home folder) is not opened at all where the kernel refuses the flag.
Fd openUntouched(const std::string& path, struct stat* status);

// Read-ahead hint before reading a file front to back.
void adviseSequential(int fd);
// Drops the cached pages of a file that was just read, so hashing does not push the user's own
// working set out of memory.
void adviseDone(int fd);

// Reads `length` bytes at `offset` only when the page cache already holds them (RWF_NOWAIT):
// the count read, or -1 when the data would have to come from the disk or the kernel cannot tell.
// A file the user just had open is still cached; such files are read without dropping them from
// the cache afterwards.
long readIfCached(int fd, void* buffer, std::size_t length, std::int64_t offset);

// The birth time of the open file (statx STATX_BTIME); the modification time where the file
// system does not record one.
timespec birthTime(int fd, const struct stat& status);

// The bytes of the file at `path` that no other file shares (FIEMAP: extents not flagged shared),
// read without following a link; nullopt when the file cannot be opened or the file system does
// not map its extents.
std::optional<std::int64_t> privateSize(const std::string& path);

}  // namespace quillmoor::platform
