// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/exclusion_rules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace quillmoor::settings {

namespace {

// `folder` is `path` or holds it.
bool holds(const std::string& folder, const std::string& path) {
    if (folder == path) return true;
    // The root already ends in a slash, so the general test below would look for a second one and
    // find that "/" does not hold "/home".
    if (folder == "/") return !path.empty() && path.front() == '/';
    // The byte after the prefix must be a slash: "/home/al" holds "/home/al/x" but not
    // "/home/alan".
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::string standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // The last part has no slash after it, so the end is capped at the path's size; start then
        // becomes size + 1 and the loop ends instead of wrapping round to 0.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." removes the part before it. With nothing left to remove, it is dropped at the
            // root but kept in a relative path: "/a/../../b" gives "/b", and "a/../../b" gives
            // "../b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out.empty() ? std::string(absolute ? "/" : ".") : out;
}

std::optional<std::string> fileSystemRealPath(const std::string& path) {
    // With a null buffer realpath allocates the result by malloc, so it must be released by free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

ExclusionOutcome addExclusions(const std::vector<std::string>& current, const std::vector<std::string>& picked,
                               const std::vector<std::string>& homes, const RealPath& realPath) {
    std::vector<std::string> homeNames;
    for (const auto& home : homes) {
        // An empty home would standardise to "." and be compared as if it were a real folder.
        if (home.empty()) continue;
        homeNames.push_back(standardizedPath(home));
        if (realPath) {
            if (auto real = realPath(homeNames.back())) homeNames.push_back(standardizedPath(*real));
        }
    }
    ExclusionOutcome outcome{current, false};
    for (const auto& pick : picked) {
        const std::string path = standardizedPath(pick);
        std::vector<std::string> names{path};
        if (realPath) {
            if (auto real = realPath(path)) names.push_back(standardizedPath(*real));
        }
        bool refused = false;
        // Each name of the pick is tested against each name of the homes. With "/home" linked to
        // "/var/home", picking "/var" is refused through the resolved home, though "/home/al" does
        // not lie under it by name.
        for (const auto& name : names) {
            for (const auto& home : homeNames) refused = refused || holds(name, home);
        }
        if (refused) {
            outcome.refused = true;
            continue;
        }
        // The list stores the path as picked, not its resolved name. Searching the growing list
        // also drops a folder picked twice.
        if (std::find(outcome.excluded.begin(), outcome.excluded.end(), path) == outcome.excluded.end())
            outcome.excluded.push_back(path);
    }
    return outcome;
}

}  // namespace quillmoor::settings
