// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kind of storage a folder lives on, for work that reads many files: a spinning disk is read
// by one reader at a time (parallel reads only make its head seek).

#include <cstdint>

namespace quillmoor::platform {

// True when the block device behind `device` (an st_dev) is a spinning disk: it reports itself
// rotational (/sys/dev/block/<major>:<minor>/queue/rotational, or that of the disk holding the
// partition) and is not a virtual machine's disk (virtio, Xen, or a SCSI disk made by a
// hypervisor). False when unknown, so an unknown device is read in parallel.
bool isSpinningDisk(std::uint64_t device);

}  // namespace quillmoor::platform
