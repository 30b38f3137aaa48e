// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/list_cursor.h"

#include <algorithm>

namespace quillmoor {

// Finds the current id by linear search and clamps at both ends.
std::optional<std::string> ListCursor::step(const std::optional<std::string>& current,
                                            const std::vector<std::string>& ids, bool down) {
    if (ids.empty()) return std::nullopt;
    const auto found = current ? std::find(ids.begin(), ids.end(), *current) : ids.end();
    if (found == ids.end()) return down ? ids.front() : ids.back();
    const auto index = static_cast<std::size_t>(found - ids.begin());
    // The index is unsigned, so it is raised to 1 before subtracting: 0 stays 0. Going down from 2
    // in three ids, min(3, 2) stays 2.
    return down ? ids[std::min(index + 1, ids.size() - 1)] : ids[std::max<std::size_t>(index, 1) - 1];
}

}  // namespace quillmoor
