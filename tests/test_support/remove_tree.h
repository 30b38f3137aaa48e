// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quillmoor::test {

// Removes `path` and everything below it, as a test's clean-up: each folder first gets its owner's
// rights back (a test may have taken them away), names are bytes (not UTF-8 is fine), links are
// removed, never followed, and the walk holds one descriptor whatever the depth. An entry that
// still can't go (a mount point, an immutable file) is passed over. True when nothing is left.
bool removeTree(const std::string& path);

}  // namespace quillmoor::test
