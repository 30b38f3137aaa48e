// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/support_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillmoor::platform {

namespace {

// Works out the user's base folders and the application's own paths from the environment, anew at
// each call. absoluteEnv() returns an empty string for an unset, empty or relative value, and its
// callers take that as the sign to use their default. The base folders then build on homeFolder(),
// which itself falls back to the password database.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

// getpwuid_r, not getpwuid: the safety gate asks from worker threads, and getpwuid shares one
// record between them.
std::string realHomeFolder() {
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    // A user without a record gives success with `found` null, hence both checks. The fields point
    // into `buffer`, so the path is copied into the returned string before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string homeFolder() {
    // "/home/u//" becomes "/home/u", while "/" stays as it is.
    if (auto home = absoluteEnv("HOME"); !home.empty()) {
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        return home;
    }
    return realHomeFolder();
}

std::string dataHome() {
    if (auto dir = absoluteEnv("XDG_DATA_HOME"); !dir.empty()) return dir;
    return homeFolder() + "/.local/share";
}

std::string configHome() {
    if (auto dir = absoluteEnv("XDG_CONFIG_HOME"); !dir.empty()) return dir;
    return homeFolder() + "/.config";
}

std::string cacheHome() {
    if (auto dir = absoluteEnv("XDG_CACHE_HOME"); !dir.empty()) return dir;
    return homeFolder() + "/.cache";
}

std::string cacheFolder() {
    return cacheHome() + "/Quillmoor";
}

std::string supportFolder() {
    return dataHome() + "/Quillmoor";
}

std::string legacySupportFolder() {
    return dataHome() + "/Ossel";
}

std::string defaultsFile() {
    return configHome() + "/Quillmoor/defaults.json";
}

std::string legacyDefaultsFile() {
    return configHome() + "/Ossel/defaults.json";
}

}  // namespace quillmoor::platform
