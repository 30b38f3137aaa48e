// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/recently_moved.h"

namespace quillmoor {

namespace {

// Erases `path` and every entry below it.
template <typename Map>
bool eraseFrom(Map& map, const std::string& path) {
    bool erased = map.erase(path) > 0;
    // The slash keeps siblings apart: erasing "/a/b" takes "/a/b/c" but leaves "/a/bc". The path
    // itself is erased on its own, because a key such as "/a/b-x" sorts between "/a/b" and
    // "/a/b/", outside the run the loop walks.
    const std::string below = path + "/";
    for (auto it = map.lower_bound(below); it != map.end() && it->first.starts_with(below); erased = true)
        it = map.erase(it);
    return erased;
}

// Erases the entries of a generation before `generation`.
template <typename Map>
bool eraseBefore(Map& map, std::int64_t generation) {
    return std::erase_if(map, [&](const auto& entry) { return entry.second < generation; }) > 0;
}

}  // namespace

void RecentlyMoved::begin(std::int64_t generation) {
    generation_ = generation;
}

void RecentlyMoved::record(const std::string& path, std::int64_t bytes) {
    // Clearing all three maps first leaves a folder moved after one of its files with a single
    // entry, so the file's bytes are not held twice.
    eraseFrom(paths_, path);
    eraseFrom(treeGenerations_, path);
    eraseFrom(apps_, path);
    paths_[path] = bytes;
    treeGenerations_[path] = generation_;
    apps_[path] = generation_;
    emit changed();
}

void RecentlyMoved::forget(const std::string& path) {
    treeGenerations_.erase(path);
    // Erased in its own statement: inside the || below, a hit in paths_ would skip it and leave
    // the entry in apps_.
    const bool inApps = apps_.erase(path) > 0;
    if (paths_.erase(path) > 0 || inApps) emit changed();
}

void RecentlyMoved::putBack(BigFile file) {
    for (const BigFile& held : returned_)
        if (held.path == file.path) return;
    returned_.push_back(std::move(file));
    // Runs parallel to returned_: index i of both belongs to the same file, so they must grow and
    // shrink together.
    returnedGenerations_.push_back(generation_);
    emit changed();
}

void RecentlyMoved::sync(std::int64_t scanned, std::int64_t inventoried) {
    bool dropped = false;
    // An entry of paths_ lasts as long as its tree generation. With one recorded at generation 4,
    // sync(5, 4) drops it from paths_ but keeps it in apps_, since 4 is not before 4.
    if (eraseBefore(treeGenerations_, scanned)) {
        dropped = std::erase_if(paths_, [&](const auto& entry) { return !treeGenerations_.contains(entry.first); }) > 0;
    }
    // Walks backwards so that erasing an element does not shift those still to be visited.
    for (std::size_t i = returned_.size(); i-- > 0;) {
        if (returnedGenerations_[i] >= scanned) continue;
        returned_.erase(returned_.begin() + std::ptrdiff_t(i));
        returnedGenerations_.erase(returnedGenerations_.begin() + std::ptrdiff_t(i));
        dropped = true;
    }
    // The erase stands left of the || because an earlier drop would otherwise short-circuit it.
    dropped = eraseBefore(apps_, inventoried) || dropped;
    if (dropped) emit changed();
}

}  // namespace quillmoor
