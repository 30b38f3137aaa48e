// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volume_kind.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>

namespace quillmoor::platform {

namespace {

bool readFlag(const std::string& file) {
    std::ifstream in(file);
    int value = 0;
    return (in >> value) && value == 1;
}

std::string firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

bool isRemoteOrFuse(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x65735546UL:  // FUSE
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x01021997UL:  // 9p
        case 0x00C36400UL:  // Ceph
        case 0x5346414FUL:  // AFS (OpenAFS)
        case 0x6B414653UL:  // AFS (kAFS)
        case 0x73757245UL:  // Coda
        case 0x564C0000UL:  // NCP
        case 0x47504653UL:  // GPFS
        case 0x0BD00BD0UL:  // Lustre
            return true;
        default:
            return false;
    }
}

bool isSpinningDisk(std::uint64_t device) {
    std::string disk = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // A whole disk has queue/ itself; a partition's queue/ belongs to the disk one level up.
    if (!std::ifstream(disk + "/queue/rotational")) disk += "/..";
    if (!readFlag(disk + "/queue/rotational")) return false;
    // A hypervisor's disk reports itself rotational whatever stores it, and the host's cache and
    // queues make parallel reads pay there: only real hardware counts as spinning.
    const std::string modalias = firstLine(disk + "/device/modalias");
    if (modalias.starts_with("virtio:") || modalias.starts_with("xen:")) return false;
    const std::string maker = firstLine(disk + "/device/vendor") + " " + firstLine(disk + "/device/model");
    for (const char* virtualDisk : {"QEMU", "VMware", "VBOX", "Msft", "Virtual"}) {
        if (maker.find(virtualDisk) != std::string::npos) return false;
    }
    return true;
}

}  // namespace quillmoor::platform
