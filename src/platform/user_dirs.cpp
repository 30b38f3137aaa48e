// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <utility>

namespace quillmoor::platform {

namespace {

// Builds the list of user folders in three stages: a size-limited read of the settings file, a
// line-by-line parse into a map from short key to absolute path, and a list of the map's entries
// followed by the English-named defaults. A malformed line is dropped alone and parsing goes on,
// and a failed read yields an empty map, which leaves just the defaults.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The text between the double quotes with escapes undone; nullopt-like empty result on a
// malformed value.
bool unquote(std::string_view value, std::string& out) {
    if (value.size() < 2 || value.front() != '"') return false;
    out.clear();
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        // The character after a backslash is copied as it is, so `\"` does not end the value.
        if (c == '\\' && i + 1 < value.size()) {
            out.push_back(value[++i]);
        } else if (c == '"') {
            // Only blanks may follow the closing quote; a trailing comment makes the whole value
            // invalid.
            return trim(value.substr(i + 1)).empty();
        } else {
            out.push_back(c);
        }
    }
    return false;
}

}  // namespace

std::map<std::string, std::string> parseUserDirs(std::string_view text, std::string_view home) {
    std::map<std::string, std::string> dirs;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // Without the npos case, `end + 1` would wrap to 0 and the last line would be parsed
        // forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, equals));
        // The size check rejects "XDG_DIR", where prefix and suffix share an underscore, and
        // "XDG__DIR", whose name would be empty.
        if (!key.starts_with("XDG_") || !key.ends_with("_DIR") || key.size() <= 8) continue;
        std::string value;
        if (!unquote(trim(line.substr(equals + 1)), value)) continue;

        std::string path;
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            // Dropping the 5 characters of "$HOME" keeps the slash: with home "/home/a",
            // "$HOME/Bilder" becomes "/home/a/Bilder".
            path = std::string(home) + value.substr(5);
        } else if (value.starts_with("/")) {
            path = value;
        } else {
            continue;
        }
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // "XDG_DESKTOP_DIR" has 15 characters, so 7 are taken from index 4: "DESKTOP". A later
        // line for the same key replaces the earlier one.
        dirs[std::string(key.substr(4, key.size() - 8))] = path;
    }
    return dirs;
}

std::map<std::string, std::string> readUserDirs(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = configHome && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
    std::ifstream in(folder + "/user-dirs.dirs", std::ios::binary);
    if (!in) return {};
    constexpr std::size_t limit = 64 * 1024;
    // The extra byte tells a file of exactly the limit, which is accepted, from a longer one,
    // which is refused instead of parsed cut short.
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > limit) return {};
    text.resize(got);
    return parseUserDirs(text, home);
}

std::vector<UserFolder> userFolders(const std::map<std::string, std::string>& entries, const std::string& home) {
    static constexpr std::pair<const char*, const char*> standard[] = {
        {"DESKTOP", "Desktop"},   {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"}, {"MUSIC", "Music"},
        {"PICTURES", "Pictures"}, {"VIDEOS", "Videos"},       {"PUBLICSHARE", "Public"}, {"TEMPLATES", "Templates"}};
    std::vector<UserFolder> out;
    for (const auto& [key, path] : entries) out.push_back({key, path});
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A key may appear twice, even with the same path, as nothing is deduplicated. Home "/" gives
    // "/Desktop", not "//Desktop".
    for (const auto& [key, english] : standard) out.push_back({key, (base == "/" ? "" : base) + "/" + english});
    return out;
}

std::vector<UserFolder> userFolders(const std::string& home) {
    return userFolders(readUserDirs(home), home);
}

}  // namespace quillmoor::platform
