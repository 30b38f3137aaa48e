// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_running.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/folder_listing.h"
#include "support/atomic_file.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Walks the numeric folders under the proc root and stops at the first process that matches, by
// its executable's path or else by an environment entry. The install path is resolved once before
// the walk, and both spellings are kept for the environment test.
bool isDigits(std::string_view name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isAtOrInside(std::string_view path, std::string_view install) {
    // The slash test keeps siblings apart: "/opt/app" matches "/opt/app/bin/x" but not
    // "/opt/app2/x".
    return path == install ||
           (path.size() > install.size() && path.starts_with(install) && path[install.size()] == '/');
}

}  // namespace

bool isInstallRunning(const std::string& installPath, const std::string& procRoot) {
    char buffer[PATH_MAX];
    // The kernel's exe link names a path with links already resolved, so it is compared with the
    // resolved install path; where resolving fails, the path stands as given.
    const std::string resolved = ::realpath(installPath.c_str(), buffer) ? std::string(buffer) : installPath;
    const std::string variable = "APPIMAGE=" + installPath;
    const std::string resolvedVariable = "APPIMAGE=" + resolved;
    for (const auto& pid : entryNames(procRoot)) {
        if (!isDigits(pid)) continue;
        const std::string folder = joinPath(procRoot, pid);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(joinPath(folder, "exe").c_str(), target, sizeof target);
        if (n > 0 && isAtOrInside(std::string_view(target, static_cast<std::size_t>(n)), resolved)) return true;
        const auto environ = readSmallFile(joinPath(folder, "environ"), 1 << 20, FollowLinks::no);
        if (!environ) continue;
        std::string_view rest = *environ;
        while (!rest.empty()) {
            // Entries end in NUL. Both clamps serve a last entry without one, where find returns
            // npos.
            const std::size_t end = std::min(rest.find('\0'), rest.size());
            const std::string_view entry = rest.substr(0, end);
            if (entry == variable || entry == resolvedVariable) return true;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    return false;
}

}  // namespace quillmoor::platform
