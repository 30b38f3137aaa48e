// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_sources.h"

#include <algorithm>
#include <cctype>

#include "support/atomic_file.h"
#include "support/trimmed.h"

namespace quillmoor::platform {

namespace {

// Reads facts about the machine from small system files. The file readers walk their candidates in
// order and work on the bytes of one file at a time. The machine id and the model move on when a
// file's content is unusable, while the two os-release readers let the first readable file decide.
// The os-release parsers take plain text, so they work without any file.
constexpr std::size_t maxFactBytes = 64 * 1024;

// These are the system's own files, often symbolic links ("/etc/os-release"), so links are followed.
std::optional<std::string> readFact(const std::string& path) {
    return quillmoor::readSmallFile(path, maxFactBytes, FollowLinks::yes);
}

// Leading decimal digits of `text` as a number (0 when there are none), saturating.
int leadingNumber(std::string_view text) {
    long value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // The cap is applied at each digit, so a long run cannot grow the value: "12345678901"
        // ends at 999,999,999, which fits an int.
        value = std::min(value * 10 + (c - '0'), 999'999'999L);
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<std::string> machineId(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        const auto bytes = readFact(path);
        if (!bytes) continue;
        const std::string_view id = trimmed(*bytes);
        // Text of another length or with other characters, such as "uninitialized", fails here and
        // the next candidate is tried.
        const bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                               return std::isxdigit(static_cast<unsigned char>(c));
                           });
        if (valid) return std::string(id);
    }
    return std::nullopt;
}

std::optional<std::string> hardwareModel(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        const auto bytes = readFact(path);
        if (!bytes) continue;
        std::string_view text(*bytes);
        // Device tree strings end in a NUL byte. Cutting there before trimming also removes blanks
        // that stood in front of it.
        text = trimmed(text.substr(0, text.find('\0')));
        if (!text.empty()) return std::string(text);
    }
    return std::nullopt;
}

std::optional<OsVersion> osVersionFromOsRelease(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // The last line may lack a newline. Without this case npos + 1 would wrap to 0, and the
        // same text would be read forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.starts_with("VERSION_ID=")) continue;
        std::string_view value = line.substr(11);
        // The size test keeps a lone quote mark from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // The first VERSION_ID line decides; later lines are not searched for a better one.
        if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front()))) return std::nullopt;
        int numbers[3] = {0, 0, 0};
        // "22.04" gives 22, then "04" gives 4, and with no further dot the third number stays 0.
        // Parts after the third are ignored.
        for (int& number : numbers) {
            number = leadingNumber(value);
            const auto dot = value.find('.');
            if (dot == std::string_view::npos) break;
            value = value.substr(dot + 1);
        }
        return OsVersion{numbers[0], numbers[1], numbers[2]};
    }
    return std::nullopt;
}

std::optional<OsVersion> osVersion(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        // A readable file without a usable version ends the search with nullopt, so the version is
        // not taken from a later candidate.
        if (const auto bytes = readFact(path)) return osVersionFromOsRelease(*bytes);
    }
    return std::nullopt;
}

std::optional<std::string> osNameFromOsRelease(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The key must open the line, so "PRETTY_NAME=" does not match.
        if (!line.starts_with("NAME=")) continue;
        std::string_view value = trimmed(line.substr(5));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Trimmed again because blanks may also stand inside the quotes; a quoted value of blanks
        // alone counts as no name.
        value = trimmed(value);
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> osName(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        if (const auto bytes = readFact(path)) return osNameFromOsRelease(*bytes);
    }
    return std::nullopt;
}

}  // namespace quillmoor::platform
