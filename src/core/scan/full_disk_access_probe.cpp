// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/full_disk_access_probe.h"

#include <dirent.h>

#include <cerrno>

#include "platform/system_info.h"

namespace quillmoor {

// Tells whether protected folders can be read, by asking the platform layer or by trying known
// folders until one gives a clear answer.
bool FullDiskAccessProbe::granted(const std::string& home) {
    return platform::fullDiskAccessGranted(home);
}

bool FullDiskAccessProbe::probe(const std::string& home, const OpenFolder& open) {
    for (const auto probe : probes) {
        const int error = open(home + "/" + std::string(probe));
        if (error == 0) return true;
        if (error != ENOENT) return false;
    }
    return false;
}

int FullDiskAccessProbe::openFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    // Zero would read as success in probe(), so a failure without an errno becomes EIO.
    if (!dir) return errno ? errno : EIO;
    ::closedir(dir);
    return 0;
}

}  // namespace quillmoor
