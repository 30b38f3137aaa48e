#include "core/apps/leftovers.h"

#include <algorithm>
#include <unordered_map>

#include "core/findings/tagging.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

}  // namespace

std::int64_t LeftoverGroup::bytes() const {
    std::int64_t sum = 0;
    for (const auto& item : items) sum = saturatedAdd(sum, item.bytes);
    return sum;
}

std::string Leftovers::appKey(const std::string& path) {
    std::string name = std::string(lastComponent(path));
    if (name.ends_with(".plist")) name.resize(name.size() - 6);
    return name;
}

std::vector<LeftoverGroup> Leftovers::group(const std::optional<Finding>& finding,
                                            const std::set<std::string>& excluding,
                                            const std::map<std::string, TrashedApp>& trashed) {
    std::vector<LeftoverGroup> groups;
    if (!finding) return groups;
    std::unordered_map<std::string, std::size_t> index;  // lower-cased id -> group
    std::vector<std::string> keys;                       // lower-cased id of each group
    for (const auto& item : finding->items) {
        const std::string id = appKey(item.path);
        const std::string key = asciiLower(id);
        if (excluding.contains(key)) continue;
        auto [it, added] = index.try_emplace(key, groups.size());
        if (added) {
            groups.push_back(LeftoverGroup{id, std::nullopt, {}, std::nullopt});
            keys.push_back(key);
        }
        groups[it->second].items.push_back(item);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto& g = groups[i];
        if (const auto known = trashed.find(keys[i]); known != trashed.end()) {
            g.displayName = known->second.name;
            g.removedAbout = known->second.at;
            continue;
        }
        for (const auto& item : g.items) {
            if (item.name != appKey(item.path)) {
                g.displayName = item.name;
                break;
            }
        }
        for (const auto& item : g.items)
            if (!g.removedAbout || item.modified > *g.removedAbout) g.removedAbout = item.modified;
    }
    std::vector<std::int64_t> totals;
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        order[i] = i;
        totals.push_back(groups[i].bytes());
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (totals[a] != totals[b]) return totals[a] > totals[b];
        return groups[a].id < groups[b].id;
    });
    std::vector<LeftoverGroup> sorted;
    sorted.reserve(groups.size());
    for (const std::size_t i : order) sorted.push_back(std::move(groups[i]));
    return sorted;
}

std::int64_t Leftovers::listedBytes(const std::string& bundleID, const std::vector<DataLocation>& data) {
    if (!Tagging::isLeftoverID(bundleID)) return 0;
    const std::string id = asciiLower(bundleID);
    std::int64_t sum = 0;
    for (const auto& location : data) {
        const std::string name = asciiLower(std::string(lastComponent(location.path)));
        bool named = false;
        switch (location.kind) {
            case DataLocationKind::applicationSupport:
            case DataLocationKind::caches:
            case DataLocationKind::containers:
                named = name == id;
                break;
            case DataLocationKind::preferences:
                named = name == id + ".plist";
                break;
            default:
                break;
        }
        if (named) sum = saturatedAdd(sum, location.bytes.value_or(0));
    }
    return sum;
}

}  // namespace quillmoor
