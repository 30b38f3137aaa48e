// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which moves to the Trash of one batch may run side by side. Items in one folder share a lane and
// move one after another in batch order; lanes run in parallel. When one item lies inside another
// (after resolving links in their folders), the whole batch is one lane: the outer item moving first
// would carry the inner one into the Trash, where a move of its own must never reach it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor {

// A folder's real path (links resolved), or nullopt when it cannot be resolved.
using ResolveFolder = std::function<std::optional<std::string>(const std::string& folder)>;

// realpath(3).
std::optional<std::string> realFolder(const std::string& folder);

// The lane of each of the absolute `paths`, numbered from 0 in order of first use. A folder that
// cannot be resolved is taken as written (its items fail their own checks later). `resolve` is
// asked once per distinct folder.
std::vector<std::size_t> moveLanes(const std::vector<std::string>& paths, const ResolveFolder& resolve = realFolder);

}  // namespace quillmoor
