// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/tag_context.h"

#include <QByteArray>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/app_registry.h"
#include "platform/property_list.h"
#include "support/atomic_file.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

constexpr std::size_t wallpaperIndexCap = 16u << 20;
// Base64 and data values may hold property lists that hold more of them; each level is smaller
// than the one around it, and this bounds the walk as well.
constexpr int maxNesting = 16;
// Each nested list is read from a few bytes of its parent but may be far larger (a binary list
// shares values), so nesting can multiply the work without end. The walk stops opening nested
// lists once they have added this many values and bytes in all; what it found then is not the
// whole set, so it counts as unreadable.
constexpr std::uint64_t nestedBudget = 32u << 20;

// Values plus bytes of text and data in a property-list tree.
std::uint64_t weight(const platform::PlistValue& value) {
    std::uint64_t total = 1 + value.bytes.size();
    for (const auto& item : value.items) total += weight(item);
    return total;
}

// Takes `cost` from `budget`; false (and the budget emptied) when it does not cover it.
bool spend(std::uint64_t& budget, std::uint64_t cost) {
    if (cost > budget) {
        budget = 0;
        return false;
    }
    budget -= cost;
    return true;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hexadecimal digits with hyphens, starting at text[at].
bool isUUIDAt(std::string_view text, std::size_t at) {
    if (text.size() < at + 36) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[at + i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !isHex(c)) return false;
    }
    return true;
}

void gather(const platform::PlistValue& value, std::set<std::string>& out, int nesting, std::uint64_t& budget) {
    if (budget == 0) return;
    using Kind = platform::PlistValue::Kind;
    switch (value.kind) {
        case Kind::string: {
            if (value.bytes.size() == 36 && isUUIDAt(value.bytes, 0)) {
                out.insert(value.bytes);
                return;
            }
            if (nesting >= maxNesting) return;
            const auto decoded = QByteArray::fromBase64Encoding(
                QByteArray::fromRawData(value.bytes.data(), static_cast<qsizetype>(value.bytes.size())),
                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.isEmpty()) return;
            if (auto nested = platform::parsePropertyList(
                    std::string_view(decoded.decoded.constData(), static_cast<std::size_t>(decoded.decoded.size())))) {
                if (spend(budget, weight(*nested))) gather(*nested, out, nesting + 1, budget);
            }
            return;
        }
        case Kind::data: {
            if (nesting < maxNesting) {
                if (auto nested = platform::parsePropertyList(value.bytes)) {
                    if (spend(budget, weight(*nested))) gather(*nested, out, nesting + 1, budget);
                    return;
                }
            }
            const std::string_view text = value.bytes;
            if (!isValidUtf8(text)) return;
            for (std::size_t i = 0; i + 36 <= text.size();) {
                if (isUUIDAt(text, i)) {
                    out.emplace(text.substr(i, 36));
                    i += 36;
                } else {
                    ++i;
                }
            }
            return;
        }
        case Kind::array:
        case Kind::dictionary:
            for (const auto& item : value.items) gather(item, out, nesting, budget);
            return;
        case Kind::other:
            return;
    }
}

std::string withoutAppSuffixes(std::string name) {
    for (std::size_t at = name.find(".app"); at != std::string::npos; at = name.find(".app", at)) name.erase(at, 4);
    return name;
}

constexpr std::int64_t toolchainFileCap = 64 * 1024;

// A name from a version manager's file that may name a folder: one or more plain components.
bool isPlainRelativeName(std::string_view name) {
    if (name.empty() || name.starts_with('/')) return false;
    for (const auto piece : pathComponents(name)) {
        if (piece == "." || piece == "..") return false;
    }
    return name.find('\0') == std::string_view::npos;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    constexpr std::string_view space = " \t\r\n";
    for (std::size_t at = text.find_first_not_of(space); at != std::string_view::npos;) {
        const std::size_t end = std::min(text.find_first_of(space, at), text.size());
        out.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(space, end);
    }
    return out;
}

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The versions named in a pyenv version file ("~/.pyenv/version" or a project's ".python-version"):
// words separated by blanks and lines, "#" comments to the line's end.
void addPyenvNames(const std::string& home, std::string_view text, std::set<std::string>& out) {
    const std::string versions = joinPath(home, ".pyenv/versions");
    std::error_code error;
    const std::string realVersions = std::filesystem::canonical(versions, error).string();
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, std::min(rest.find('#'), end));  // comments run to the line's end
        rest.remove_prefix(std::min(end + 1, rest.size()));
        for (const auto word : words(line)) {
            if (word == "system" || !isPlainRelativeName(word)) continue;
            const std::string named = joinPath(versions, std::string(pathComponents(word).front()));
            out.insert(named);
            // A virtualenv is a link ("versions/myenv" -> "versions/3.11.4/envs/myenv"): the
            // version it was made from is in use with it.
            std::error_code unresolved;
            const auto target = std::filesystem::canonical(joinPath(versions, std::string(word)), unresolved);
            if (unresolved || realVersions.empty()) continue;
            if (const auto below = relativePath(target.string(), realVersions); below && !below->empty()) {
                out.insert(joinPath(versions, std::string(pathComponents(*below).front())));
            }
        }
    }
}

void addPyenv(const std::string& home, std::set<std::string>& out) {
    const auto text = readSmallFile(joinPath(home, ".pyenv/version"), toolchainFileCap, FollowLinks::yes);
    if (text) addPyenvNames(home, *text, out);
}

// The quoted value of a `key = "value"` line, or nullopt.
std::optional<std::string> quotedValue(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto open = line.find('"', equals);
    const auto close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(open + 1, close - open - 1));
}

// A toolchain name as rustup accepts it in its settings and in toolchain files.
bool isToolchainName(std::string_view name) {
    return isPlainRelativeName(name) && name.find('/') == std::string_view::npos;
}

// The installed "~/.rustup/toolchains/" folders of these names, also when given short ("stable"
// for "stable-<host>").
void addRustupToolchains(const std::string& home, const std::vector<std::string>& names, std::set<std::string>& out) {
    if (names.empty()) return;
    const std::string folder = joinPath(home, ".rustup/toolchains");
    const auto installed = folderNames(folder);
    for (const auto& name : names) {
        for (const auto& candidate : installed) {
            if (candidate == name || candidate.starts_with(name + "-")) out.insert(joinPath(folder, candidate));
        }
    }
}

void addRustup(const std::string& home, std::set<std::string>& out) {
    const auto text = readSmallFile(joinPath(home, ".rustup/settings.toml"), toolchainFileCap, FollowLinks::yes);
    if (!text) return;
    std::vector<std::string> names;
    std::string_view section;
    for (std::string_view rest = *text; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.starts_with('[')) {
            section = line.substr(0, line.find(']') + 1);
            continue;
        }
        const bool isDefault = section.empty() && line.starts_with("default_toolchain");
        if (!isDefault && section != "[overrides]") continue;
        if (auto value = quotedValue(line); value && isToolchainName(*value)) names.push_back(std::move(*value));
    }
    addRustupToolchains(home, names, out);
}

// The channel a "rust-toolchain.toml" (or TOML "rust-toolchain") file names: `channel` of its
// [toolchain] table; a legacy "rust-toolchain" file holds just the name.
std::optional<std::string> rustToolchainChannel(std::string_view text, bool legacy) {
    std::string_view section;
    bool sawTable = false;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, std::min(rest.find('#'), end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.starts_with('[')) {
            section = line.substr(0, line.find(']') + 1);
            sawTable = true;
            continue;
        }
        if (section == "[toolchain]" && line.starts_with("channel")) return quotedValue(line);
    }
    if (!legacy || sawTable) return std::nullopt;
    const auto found = words(text);
    if (found.size() != 1) return std::nullopt;
    return std::string(found.front());
}

// The numbers of "v20.1.0" (nullopt for a name that is not a version).
std::optional<std::vector<long>> versionNumbers(std::string_view name) {
    if (!name.starts_with('v') || name.size() < 2) return std::nullopt;
    std::vector<long> numbers{0};
    for (const char c : name.substr(1)) {
        if (c == '.') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9') {
            numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 999'999'999L);
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

void addNvm(const std::string& home, std::set<std::string>& out) {
    const std::string nvm = joinPath(home, ".nvm");
    std::string name = "default";
    // An alias file holds a version or the name of another alias.
    for (int step = 0; step < 8; ++step) {
        if (!isPlainRelativeName(name)) return;
        const auto text = readSmallFile(joinPath(nvm, "alias/" + name), toolchainFileCap, FollowLinks::yes);
        if (!text) break;
        const auto found = words(*text);
        if (found.empty()) return;
        name = std::string(found.front());
    }
    if (name == "default") return;
    const bool newestOfAll = name == "node" || name == "stable";
    if (!newestOfAll && !name.empty() && name.front() >= '0' && name.front() <= '9') name = "v" + name;
    const std::string folder = joinPath(nvm, "versions/node");
    std::optional<std::vector<long>> best;
    std::string bestName;
    for (const auto& candidate : folderNames(folder)) {
        if (!newestOfAll && candidate != name && !candidate.starts_with(name + ".")) continue;
        const auto numbers = versionNumbers(candidate);
        if (numbers && (!best || *numbers > *best)) {
            best = numbers;
            bestName = candidate;
        }
    }
    if (best) out.insert(joinPath(folder, bestName));
}

}  // namespace

std::set<std::string> TagContext::readToolchainsInUse(const std::string& home) {
    std::set<std::string> out;
    addPyenv(home, out);
    addRustup(home, out);
    addNvm(home, out);
    return out;
}

std::set<std::string> TagContext::readPinnedToolchains(const std::string& home, const std::vector<std::string>& pins) {
    std::set<std::string> out;
    std::vector<std::string> channels;
    for (const auto& pin : pins) {
        const std::string_view name = lastComponent(pin);
        const auto text = readSmallFile(pin, toolchainFileCap, FollowLinks::no);
        if (!text) continue;
        if (name == ".python-version") {
            addPyenvNames(home, *text, out);
        } else if (auto channel = rustToolchainChannel(*text, name == "rust-toolchain");
                   channel && isToolchainName(*channel)) {
            channels.push_back(std::move(*channel));
        }
    }
    addRustupToolchains(home, channels, out);
    return out;
}

TagContext TagContext::live(const std::string& home, std::shared_ptr<const platform::AppRegistry> apps) {
    auto running = [apps](const std::string& id) { return apps && apps->isRunning(id); };
    auto name = [apps](const std::string& id) -> std::optional<std::string> {
        if (!apps) return std::nullopt;
        auto display = apps->displayName(id);
        if (!display) return std::nullopt;
        return withoutAppSuffixes(std::move(*display));
    };
    return TagContext{
        Date::now(), 60, 90, std::move(running), std::move(name), readAerialsInUse(home), readToolchainsInUse(home)};
}

std::set<std::string> TagContext::readAerialsInUse(const std::string& home) {
    std::set<std::string> ids;
    const auto index = platform::readPropertyListFile(
        joinPath(home, "Library/Application Support/com.apple.wallpaper/Store/Index.plist"), wallpaperIndexCap);
    if (index) gatherAerials(*index, ids);
    return ids;
}

void TagContext::gatherAerials(const platform::PlistValue& value, std::set<std::string>& out) {
    std::set<std::string> found;
    std::uint64_t budget = nestedBudget;
    gather(value, found, 0, budget);
    if (budget > 0) out.merge(found);
}

}  // namespace quillmoor
