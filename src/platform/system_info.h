// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small facts about the machine and its volumes.

#include <cstdint>
#include <optional>
#include <string>

namespace quillmoor::platform {

// Processor cores this process may run on (its CPU affinity), at least 1. Read anew at every call.
int activeProcessorCount();

struct VolumeCapacity {
    std::int64_t total = 0;      // f_blocks * f_frsize
    std::int64_t available = 0;  // f_bavail * f_frsize
    // Free blocks only the system may use, (f_bfree - f_bavail) * f_frsize: ext4 keeps about 5 %
    // of a disk for root. Counted as used by total − available, yet in no folder.
    std::int64_t reserved = 0;
};
// The capacity of the volume holding `path` (statvfs); nullopt when it cannot be queried.
std::optional<VolumeCapacity> volumeCapacity(const std::string& path);

// The label of the file system that holds `path` (as /dev/disk/by-label names it); nullopt when
// it has none or it cannot be read. Blocks while the file system answers: call it off the GUI thread.
std::optional<std::string> volumeLabel(const std::string& path);

// Raises the soft limit of open files to the hard limit. A scan keeps a few dozen folders open
// per job, one job per core, which passes the usual soft limit of 1024 on machines with more than
// about 30 cores. Called once at start-up; a failure leaves the limit as it was.
void raiseOpenFileLimit();

// Keeps the crypto library's shared state until the process ends. By default it frees its locks
// in an exit handler, while a worker thread (a rules check, a hash) may still be inside it. Call
// it first thing in main, before anything else uses the crypto library.
void keepCryptoUntilExit();

// Whether the application may read the user's privacy-protected folders. Linux has no such
// protection, so the answer is always true.
bool fullDiskAccessGranted(const std::string& home);

}  // namespace quillmoor::platform
