// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The distribution's package database, read straight from dpkg's files (no dpkg process runs):
// "<root>/status" gives each installed package's version, installed size, priority and whether it
// is essential; "<root>/info/<package>[:<arch>].list" lists the files each package installed.
// Only the files asked about are looked up in the lists, so one read answers a whole inventory.
// A missing or unreadable database answers nothing. Thread-safe once built (const reads only).
//
// The reader is strict, since a damaged database must not lend a file to the wrong package: a
// stanza with a line that is no field, a field given twice (as when the blank line before the
// next stanza is missing), a bad package or architecture name, or a second installed copy of the
// same package and architecture is refused whole; an "Installed-Size" that is not a plain number
// is refused (the size reads as 0). Each architecture of a package is a package of its own:
// "foo:amd64.list" belongs to foo for amd64 only, "foo.list" to foo when one architecture of it
// is installed.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

struct DpkgPackage {
    std::string name;
    std::string architecture;  // "amd64", "all"; empty when the stanza gives none
    std::string version;
    std::int64_t installedBytes = 0;  // "Installed-Size" (KiB) times 1024
    bool essential = false;           // "Essential: yes"
    bool required = false;            // "Priority: required"
};

// The installed packages of a status file's text, in the file's order, and how many stanzas or
// fields were refused.
struct DpkgStatus {
    std::vector<DpkgPackage> packages;
    std::size_t refused = 0;
};
DpkgStatus parseDpkgStatus(std::string_view text);

// The package and architecture a list file's name stands for: "foo:amd64.list" gives
// {"foo", "amd64"}, "foo.list" {"foo", ""}; nullopt for any other name.
struct DpkgListName {
    std::string package;
    std::string architecture;
};
std::optional<DpkgListName> parseDpkgListName(std::string_view fileName);

// The lines of a list file's text that name a desktop entry (end in ".desktop"), in order.
std::vector<std::string_view> listedDesktopFiles(std::string_view text);

class DpkgDatabase {
public:
    // Reads `root` ("/var/lib/dpkg") and finds the owners of `files` (absolute paths as dpkg
    // records them: desktop files, programs).
    static DpkgDatabase read(const std::string& root, const std::set<std::string>& files);

    // The same from texts already read: the status file's, then each list file's name and text.
    static DpkgDatabase fromStatus(std::string_view status);
    void addList(std::string_view fileName, std::string_view text, const std::set<std::string>& files);

    // The installed package that owns `file`, when `file` was asked about and is listed. A file
    // that several packages list (one per architecture) goes to the first by name and architecture.
    const DpkgPackage* owner(const std::string& file) const;
    std::size_t packageCount() const { return packages_.size(); }

private:
    // The installed package a list file stands for; nullptr when none.
    const DpkgPackage* listPackage(std::string_view fileName) const;

    std::map<std::string, DpkgPackage> packages_;  // installed packages by "name:architecture"
    std::map<std::string, std::string> owners_;    // file -> its package's key
    std::size_t refused_ = 0;
};

}  // namespace quillmoor::platform
