// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The distribution's package database, read straight from dpkg's files (no dpkg process runs):
// "<root>/status" gives each installed package's version, installed size, priority and whether it
// is essential; "<root>/info/<package>[:<arch>].list" lists the files each package installed.
// Only the files asked about are looked up in the lists, so one read answers a whole inventory.
// A missing or unreadable database answers nothing. Thread-safe once built (const reads only).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace quillmoor::platform {

struct DpkgPackage {
    std::string name;
    std::string version;
    std::int64_t installedBytes = 0;  // "Installed-Size" (KiB) times 1024
    bool essential = false;           // "Essential: yes"
    bool required = false;            // "Priority: required"
};

class DpkgDatabase {
public:
    // Reads `root` ("/var/lib/dpkg") and finds the owners of `files` (absolute paths as dpkg
    // records them).
    static DpkgDatabase read(const std::string& root, const std::set<std::string>& files);

    // The installed package that owns `file`, when `file` was asked about and is listed.
    const DpkgPackage* owner(const std::string& file) const;
    std::size_t packageCount() const { return packages_.size(); }

private:
    std::map<std::string, DpkgPackage> packages_;  // installed packages by name
    std::map<std::string, std::string> owners_;    // file -> package name
};

}  // namespace quillmoor::platform
