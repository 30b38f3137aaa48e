// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/flatpak.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/folder_listing.h"
#include "platform/property_list.h"
#include "platform/support_folder.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Finds installed Flatpak apps and the files they run by reading folders and two key files per
// app. The installation folders lead to the app roots; each entry of a root must pass the id,
// folder and "current" checks before its desktop file is read for a display name. The executable
// is worked out separately, from the app's metadata. Both go through the same key file parser, and
// nothing is remembered between calls.
constexpr std::size_t keyFileCap = 256 * 1024;

// stat() follows links, so a dangling link counts as missing, as does a path that fails for
// another reason, such as a denied permission.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> flatpakInstallations() {
    // Only an absolute path is taken from the environment; an unset, empty or relative value gives
    // the fallback.
    const auto named = [](const char* variable, std::string fallback) {
        const char* value = std::getenv(variable);
        return value && value[0] == '/' ? std::string(value) : fallback;
    };
    return {named("FLATPAK_USER_DIR", joinPath(dataHome(), "flatpak")),
            named("FLATPAK_SYSTEM_DIR", "/var/lib/flatpak")};
}

std::vector<std::string> flatpakAppRoots() {
    std::vector<std::string> roots;
    for (const auto& installation : flatpakInstallations()) roots.push_back(joinPath(installation, "app"));
    return roots;
}

// `previous` starts as a dot, so a leading dot fails like a doubled one, and the final test
// catches a trailing dot. "org.kde.kate" counts three elements and passes; "kate" has one and
// fails.
bool isFlatpakAppID(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    std::size_t elements = 1;
    char previous = '.';
    for (const char c : id) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '.') {
            if (previous == '.') return false;  // empty element, "." or ".."
            ++elements;
        } else if (!word) {
            return false;
        }
        previous = c;
    }
    return previous != '.' && elements >= 2;
}

std::optional<FlatpakApp> flatpakApp(const std::string& folder) {
    std::string id(lastComponent(folder));
    // The id is checked first, so a name of the wrong shape costs no disk access.
    if (!isFlatpakAppID(id) || !isRealFolder(folder) || !exists(joinPath(folder, "current"))) return std::nullopt;
    std::string name = id;
    const std::string desktop = joinPath(folder, "current/active/export/share/applications/" + id + ".desktop");
    if (const auto text = readSmallFile(desktop, keyFileCap)) {
        // A name in another encoding than UTF-8 is not shown; the id stands in.
        if (auto value = keyFileValue(*text, "Desktop Entry", "Name");
            value && !value->empty() && isValidUtf8(*value)) {
            name = std::move(*value);
        }
    }
    // `name` holds its own copy of the id by now, so moving `id` does not empty it.
    return FlatpakApp{std::move(id), folder, std::move(name)};
}

std::vector<FlatpakApp> flatpakApps(const std::string& appRoot) {
    std::vector<FlatpakApp> apps;
    for (const auto& id : sortedEntryNames(appRoot)) {
        if (auto app = flatpakApp(joinPath(appRoot, id))) apps.push_back(std::move(*app));
    }
    return apps;
}

bool isFlatpakAppFolder(std::string_view path) {
    const std::string_view root = parentPath(path);
    return isFlatpakAppID(lastComponent(path)) && lastComponent(root) == "app" &&
           lastComponent(parentPath(root)) == "flatpak";
}

std::optional<std::string> flatpakExecutable(const std::string& appFolder) {
    const auto metadata = readSmallFile(joinPath(appFolder, "current/active/metadata"), keyFileCap);
    if (!metadata) return std::nullopt;
    const auto command = keyFileValue(*metadata, "Application", "command");
    if (!command || command->empty()) return std::nullopt;
    std::string inside;
    // "/app/bin/kate" loses its first 5 characters and "kate" gains "bin/", so both end as
    // "files/bin/kate". Another path, such as "/usr/bin/kate", is refused.
    if (command->starts_with("/app/")) {
        inside = command->substr(5);
    } else if (command->find('/') == std::string::npos) {
        inside = "bin/" + *command;
    } else {
        return std::nullopt;
    }
    for (const auto part : pathComponents(inside)) {
        if (part == "." || part == "..") return std::nullopt;
    }
    return joinPath(joinPath(appFolder, "current/active/files"), inside);
}

std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key) {
    bool inGroup = false;
    std::size_t start = 0;
    // `start` ends up one past the size after the last line, which stops the loop; a last line
    // without a newline is still read.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Each header sets this anew, so the next group ends the wanted one. For "Application"
            // the line must be 11 + 2 = 13 characters long.
            inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = line.substr(0, eq);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        // The whole name must match, so "Name[de]" is passed over when "Name" is wanted. The first
        // match wins.
        if (name != key) continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace quillmoor::platform
