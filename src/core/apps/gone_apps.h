// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names of data left by apps known to be gone (a Flatpak app or snap no longer installed, a
// launcher app whose entry vanished or that went to the Trash), lower-cased, as the session last
// recorded them, and the launcher entries (with icons of their own) left in the home folder by
// programs that are gone. The leftovers rule reads it while a scan matches the XDG data folders,
// where a folder is only ever a leftover when its app is known to be gone: a folder without an app
// proves nothing by itself. One per session, shared with the rule-filter check of its scans.
//
// An app whose program lived in the home folder is gone only while that program is: a name or a
// file recorded with the program's path stops counting the moment a file is at that path again
// (the user downloaded it anew) or, for an AppImage, while another copy of it lies in that folder
// or anywhere the home keeps programs (an AppImage of the same name: platform::appImageCopies,
// with the folders the last scan saw AppImages in), before any record is updated.
//
// Thread: any.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

class GoneApps {
public:
    // `home`: the home folder, whose folders of programs hold an AppImage's copies.
    explicit GoneApps(std::string home) : home_(std::move(home)) {}

    // The folders in which the home's last scan saw an AppImage (ScanExtras::appImageFolders):
    // copies are looked for there too.
    void setScannedFolders(std::vector<std::string> folders);
    std::vector<std::string> scannedFolders() const;

    // A launcher entry or icon file left behind by a gone program.
    struct LeftFile {
        std::string program;  // the program the entry ran, gone when recorded
        std::string id;       // the desktop id of the entry: its group among the leftovers
        std::string name;     // the entry's name
        bool operator==(const LeftFile&) const = default;
    };

    // `programs`: for the names of apps whose program lived in the home folder, that program.
    void remember(std::set<std::string> lowerNames, std::map<std::string, std::string> programs = {});
    // Keyed by the file's path.
    void rememberLeftFiles(std::map<std::string, LeftFile> files);
    // `name` compared ignoring ASCII case.
    bool known(std::string_view name) const;
    // Whether `path` is a launcher entry or icon left behind whose program is still gone.
    bool isLeftFile(const std::string& path) const;
    std::map<std::string, LeftFile> leftFiles() const;
    // True when `path` is an entry of a folder where only a known-gone app's data is a leftover:
    // "~/.config", "~/.local/share", "~/.cache", "~/.local/state" or "~/snap".
    static bool isInDataFolder(std::string_view path);
    // True when `path` lies in "~/.local/share/applications" or "~/.local/share/icons", where only
    // files left behind by a gone program are leftovers.
    static bool isInLauncherFolder(std::string_view path);
    // Whether something is at `path` (a link counts as itself); one that cannot be looked at counts
    // as there: gone must be certain.
    static bool isThere(const std::string& path);
    // Whether the gone program at `program` is installed again: something is at its path, or, for
    // an AppImage (a name ending in ".AppImage"), another copy of it lies in its folder or in one
    // of the places `home` keeps programs (platform::appImageFolders with `scanned`).
    static bool isBack(const std::string& program, const std::string& home,
                       const std::vector<std::string>& scanned = {});
    // The same with this record's home and scanned folders.
    bool isBack(const std::string& program) const;

private:
    const std::string home_;
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> names_;
    std::map<std::string, std::string, std::less<>> programs_;
    std::map<std::string, LeftFile> leftFiles_;
    std::vector<std::string> scanned_;
};

}  // namespace quillmoor
