// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/recently_moved.h"

namespace quillmoor {

void RecentlyMoved::begin(std::optional<Date> lastScanStarted) {
    marker_ = lastScanStarted;
    begun_ = true;
}

void RecentlyMoved::record(const std::string& path, std::int64_t bytes) {
    const std::string below = path + "/";
    for (auto it = paths_.lower_bound(below); it != paths_.end() && it->first.starts_with(below);)
        it = paths_.erase(it);
    paths_[path] = bytes;
    emit changed();
}

void RecentlyMoved::forget(const std::string& path) {
    if (paths_.erase(path)) emit changed();
}

void RecentlyMoved::putBack(BigFile file) {
    for (const BigFile& held : returned_)
        if (held.path == file.path) return;
    returned_.push_back(std::move(file));
    emit changed();
}

void RecentlyMoved::sync(std::optional<Date> started, std::optional<Date> scanned) {
    if ((paths_.empty() && returned_.empty()) || !started || !scanned || *scanned < *started)
        return;                                // none finished since
    if (begun_ && started == marker_) return;  // the scan that ran during the move
    paths_.clear();
    returned_.clear();
    emit changed();
}

}  // namespace quillmoor
