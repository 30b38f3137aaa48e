// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/gone_apps.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "platform/desktop_apps.h"
#include "support/path_text.h"

namespace quillmoor {

// Replaces the whole record under one lock, so `known` never pairs new names with old programs.
// The names must arrive lower-cased, because `known` lowers only its own argument. The containers
// are refilled one by one since the members use the transparent comparator `std::less<>`, which
// makes them a different type from the parameters.
void GoneApps::remember(std::set<std::string> lowerNames, std::map<std::string, std::string> programs) {
    const std::lock_guard lock(mutex_);
    names_.clear();
    for (auto& name : lowerNames) names_.insert(std::move(name));
    programs_.clear();
    for (auto& [name, program] : programs) programs_.emplace(name, std::move(program));
}

void GoneApps::rememberLeftFiles(std::map<std::string, LeftFile> files) {
    const std::lock_guard lock(mutex_);
    leftFiles_ = std::move(files);
}

bool GoneApps::known(std::string_view name) const {
    const std::string lower = asciiLower(name);
    // The program is copied out so that the lock can end before `isBack`, which locks `mutex_`
    // again through `scannedFolders`; holding it here would lock a non-recursive mutex twice. It
    // also keeps file system calls outside the lock.
    std::string program;
    {
        const std::lock_guard lock(mutex_);
        if (!names_.contains(lower)) return false;
        if (const auto found = programs_.find(lower); found != programs_.end()) program = found->second;
    }
    // A name recorded without a program has no path to check and stays known until the next
    // `remember`.
    return program.empty() || !isBack(program);
}

bool GoneApps::isLeftFile(const std::string& path) const {
    std::string program;
    {
        const std::lock_guard lock(mutex_);
        const auto found = leftFiles_.find(path);
        if (found == leftFiles_.end()) return false;
        program = found->second.program;
    }
    // Unlike in `known`, an empty program means no here: without a path nothing shows that the
    // program is gone.
    return !program.empty() && !isBack(program);
}

std::map<std::string, GoneApps::LeftFile> GoneApps::leftFiles() const {
    const std::lock_guard lock(mutex_);
    return leftFiles_;
}

bool GoneApps::isInDataFolder(std::string_view path) {
    static constexpr std::array<std::string_view, 5> folders{"/.config", "/.local/share", "/.cache", "/.local/state",
                                                             "/snap"};
    // Only direct entries count: "/home/u/.config/foo" has the parent "/home/u/.config" and
    // matches, "/home/u/.config/foo/bar" does not. The leading slash of each suffix keeps
    // "/home/u/my.config" out.
    const std::string_view parent = parentPath(path);
    for (const auto folder : folders)
        if (parent.ends_with(folder)) return true;
    return false;
}

// Matches at any depth below the two folders; the closing slash leaves out the folders themselves.
bool GoneApps::isInLauncherFolder(std::string_view path) {
    return path.find("/.local/share/applications/") != std::string_view::npos ||
           path.find("/.local/share/icons/") != std::string_view::npos;
}

bool GoneApps::isThere(const std::string& path) {
    struct stat st {};
    // Only ENOENT and ENOTDIR (a parent that is not a folder) prove absence; EACCES, for one,
    // counts as there. `errno` is read only after `lstat` has failed.
    return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

void GoneApps::setScannedFolders(std::vector<std::string> folders) {
    const std::lock_guard lock(mutex_);
    scanned_ = std::move(folders);
}

// Returns a copy, so the caller can go through it without the lock while another thread sets new
// folders.
std::vector<std::string> GoneApps::scannedFolders() const {
    const std::lock_guard lock(mutex_);
    return scanned_;
}

bool GoneApps::isBack(const std::string& program, const std::string& home, const std::vector<std::string>& scanned) {
    // The program is not there, so only its name can say it was an AppImage.
    return isThere(program) ||
           (platform::isAppImage(program) && !platform::appImageCopies(program, home, scanned).empty());
}

// Takes `mutex_` through `scannedFolders`, so it must not be called with the lock held; `home_` is
// const and needs none.
bool GoneApps::isBack(const std::string& program) const {
    return isBack(program, home_, scannedFolders());
}

}  // namespace quillmoor
