// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/item_path_index.h"

#include <algorithm>

namespace quillmoor {

// Members are filled in declaration order, basis_ before current_, so current_ has to be taken
// from the member: the parameter has already been moved from by then.
ItemPathIndex::ItemPathIndex(std::shared_ptr<const Findings> basis) : basis_(std::move(basis)), current_(basis_) {
    std::size_t count = 0;
    for (const auto& finding : *basis_) count += finding.items.size();
    byPath_.reserve(count);
    for (std::uint32_t f = 0; f < basis_->size(); ++f)
        for (const auto& item : (*basis_)[f].items) byPath_.emplace_back(item.path, f);
    // Pairs sort by path bytes, then by finding number. Equal paths end up side by side, and all
    // paths with one prefix form a single run that a binary search can enter.
    std::sort(byPath_.begin(), byPath_.end());
}

std::set<std::string> ItemPathIndex::findingsHolding(const std::set<std::string>& paths) const {
    std::set<std::uint32_t> found;
    const auto from = [this](std::string_view path) {
        return std::lower_bound(byPath_.begin(), byPath_.end(), path,
                                [](const auto& entry, std::string_view p) { return entry.first < p; });
    };
    std::string inside;
    for (const std::string& path : paths) {
        // An empty path would turn into "/" below and match every absolute path.
        if (path.empty()) continue;
        for (auto at = from(path); at != byPath_.end() && at->first == path; ++at) found.insert(at->second);
        // What lies inside: the paths starting with "path/", which sort after "path-x" and the like.
        inside = path.back() == '/' ? path : path + '/';
        for (auto at = from(inside); at != byPath_.end() && at->first.starts_with(inside); ++at)
            found.insert(at->second);
    }
    std::set<std::string> ids;
    for (const std::uint32_t f : found) ids.insert((*basis_)[f].id());
    return ids;
}

}  // namespace quillmoor
