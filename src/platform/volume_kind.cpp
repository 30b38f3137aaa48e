// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volume_kind.h"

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
