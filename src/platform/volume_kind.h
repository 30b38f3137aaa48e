// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kind of storage a folder lives on, for work that reads many files: a spinning disk is read
// by one thread (parallel reads only make its head seek), and FUSE or network file systems are
// left alone (reading them can be slow, metered, or wake a remote server).

#include <cstdint>

namespace quillmoor::platform {

// True when the open file or folder lies on a FUSE or network file system (NFS, SMB/CIFS, 9p,
// Ceph, AFS, Coda, ...); false when the file system cannot be queried.
bool isRemoteOrFuse(int fd);

// True when the block device behind `device` (an st_dev) reports itself rotational
// (/sys/dev/block/<major>:<minor>/queue/rotational, or that of the disk holding the partition);
// false when unknown, so a virtual or unknown device is read in parallel.
bool isRotational(std::uint64_t device);

}  // namespace quillmoor::platform
