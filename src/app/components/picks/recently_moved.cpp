// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/picks/recently_moved.h"

#include <unordered_set>

#include "core/session/quillmoor_session.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Erases `path` and every entry below it; the values of the entries below, added up.
template <typename Map>
std::int64_t eraseFrom(Map& map, const std::string& path) {
    map.erase(path);
    std::int64_t below = 0;
    const std::string inside = path + "/";
    // The slash keeps siblings out: for /a/b this takes /a/b/c but not /a/bc. The keys are sorted,
    // so entries below a path stand together and the loop ends at the first other one.
    for (auto it = map.lower_bound(inside); it != map.end() && it->first.starts_with(inside);) {
        below = bytes::addCount(below, it->second);
        it = map.erase(it);
    }
    return below;
}

// Erases the entries of a generation before `generation`.
template <typename Map>
bool eraseBefore(Map& map, std::int64_t generation) {
    return std::erase_if(map, [&](const auto& entry) { return entry.second < generation; }) > 0;
}

}  // namespace

std::vector<BigFile> returnedFiles(const std::vector<LedgerEntry>& restored, const std::vector<BigFile>& returned) {
    std::unordered_set<std::string> held;
    for (const BigFile& file : returned) held.insert(file.path);
    std::vector<BigFile> out;
    for (const LedgerEntry& entry : restored) {
        // An entry passes only when it is known not to be a folder; the insert also fails for a
        // path already returned or listed twice in this restore.
        if (entry.isDirectory != false || !held.insert(entry.original).second) continue;
        out.push_back({entry.original, entry.bytes, entry.date, fileKindOf(lastComponent(entry.original))});
    }
    return out;
}

void RecentlyMoved::follow(QuillmoorSession* session) {
    // A new session can have a destroyed one's address; the old connection then tests false, so
    // the new session is still connected.
    if (session == followed_ && following_) return;
    disconnect(following_);
    followed_ = session;
    if (session) following_ = connect(session, &QuillmoorSession::trashChanged, this, &RecentlyMoved::apply);
}

void RecentlyMoved::apply(const TrashChange& change) {
    // This comes first because record and putBack stamp their entries with the generation set
    // here.
    begin(change.generation);
    if (change.kind == TrashChange::Kind::moved) {
        for (const auto& [path, bytes] : change.moved) record(path, bytes);
    } else {
        for (auto& file : returnedFiles(change.restored, returned_)) putBack(std::move(file));
        for (const auto& entry : change.restored) forget(entry.original);
    }
    emit applied(change);
}

void RecentlyMoved::begin(std::int64_t generation) {
    generation_ = generation;
}

void RecentlyMoved::record(const std::string& path, std::int64_t bytes) {
    const std::int64_t below = eraseFrom(paths_, path);
    eraseFrom(treeGenerations_, path);
    eraseFrom(apps_, path);
    // The path's own earlier bytes are replaced and those below it added. With /d/f held at 30,
    // recording /d with 70 leaves one entry, /d at 100.
    paths_[path] = bytes::addCount(bytes, below);
    treeGenerations_[path] = generation_;
    apps_[path] = generation_;
    emit changed();
}

void RecentlyMoved::forget(const std::string& path) {
    treeGenerations_.erase(path);
    const bool inApps = apps_.erase(path) > 0;
    if (paths_.erase(path) > 0 || inApps) emit changed();
}

void RecentlyMoved::putBack(BigFile file) {
    for (const BigFile& held : returned_)
        if (held.path == file.path) return;
    returned_.push_back(std::move(file));
    returnedGenerations_.push_back(generation_);
    emit changed();
}

void RecentlyMoved::sync(std::int64_t scanned, std::int64_t inventoried) {
    bool dropped = false;
    // record and forget keep the keys of paths_ and treeGenerations_ alike, so a path without a
    // stamp is one just dropped. With `scanned` at 5, a stamp of 4 goes and 5 stays.
    if (eraseBefore(treeGenerations_, scanned)) {
        dropped = std::erase_if(paths_, [&](const auto& entry) { return !treeGenerations_.contains(entry.first); }) > 0;
    }
    // Walking backwards, an erase shifts only entries already visited; both vectors lose the same
    // index, so they stay paired.
    for (std::size_t i = returned_.size(); i-- > 0;) {
        if (returnedGenerations_[i] >= scanned) continue;
        returned_.erase(returned_.begin() + std::ptrdiff_t(i));
        returnedGenerations_.erase(returnedGenerations_.begin() + std::ptrdiff_t(i));
        dropped = true;
    }
    // The erase stands left of the || so that it runs even when something was dropped already.
    dropped = eraseBefore(apps_, inventoried) || dropped;
    if (dropped) emit changed();
}

}  // namespace quillmoor
