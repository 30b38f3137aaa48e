// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding a node of a size tree by a path relative to it.

#include <string_view>

#include "core/scan/scan_extras.h"

namespace quillmoor {

// The descendant of `node` at `relative` ("Library/Caches"), or nullptr when the tree holds none.
// Empty components are dropped, so "", "/", "a//b/" and "/a/b" behave like "", "", "a/b", "a/b".
// Each step takes the first child (in stored order) whose path is exactly the running path plus "/"
// and the component. The result points into `node` and lives as long as it does.
const SizeNode* nodeAt(const SizeNode& node, std::string_view relative);

}  // namespace quillmoor
