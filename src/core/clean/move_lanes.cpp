// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/move_lanes.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "support/path_text.h"

namespace quillmoor {

std::optional<std::string> realFolder(const std::string& folder) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

std::vector<std::size_t> moveLanes(const std::vector<std::string>& paths, const ResolveFolder& resolve) {
    std::unordered_map<std::string, std::string> realOf;
    std::vector<std::string> folders;
    std::vector<std::string> items;
    folders.reserve(paths.size());
    items.reserve(paths.size());
    for (const auto& path : paths) {
        const std::string folder(parentPath(path));
        auto it = realOf.find(folder);
        if (it == realOf.end()) it = realOf.emplace(folder, resolve(folder).value_or(folder)).first;
        folders.push_back(it->second);
        items.push_back(joinPath(it->second, lastComponent(path)));
    }

    // An item inside another: one of its folder's ancestors (or the folder itself) is an item.
    const std::unordered_set<std::string> itemSet(items.begin(), items.end());
    std::unordered_set<std::string> checked;
    for (const auto& folder : folders) {
        for (std::string at = folder; !at.empty() && at != "/"; at = std::string(parentPath(at))) {
            if (!checked.insert(at).second) break;  // this folder and its ancestors are known clear
            if (itemSet.contains(at)) return std::vector<std::size_t>(paths.size(), 0);
        }
    }

    std::unordered_map<std::string, std::size_t> laneOf;
    std::vector<std::size_t> lanes;
    lanes.reserve(paths.size());
    for (const auto& folder : folders) lanes.push_back(laneOf.try_emplace(folder, laneOf.size()).first->second);
    return lanes;
}

}  // namespace quillmoor
