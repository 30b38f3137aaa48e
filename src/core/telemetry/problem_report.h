// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The top-level folders (relative to home) where the biggest findings of the last scan live, for
// a feedback or problem report that the user chose to include them in. Names only, never paths or
// file names. Pure; touches no file.

#include <cstddef>
#include <string>
#include <vector>

#include "core/findings/finding.h"

namespace quillmoor::ProblemReport {

// Looks at the `limit` largest items of all findings (stable by finding and item order) and
// returns the first path component below `home` of each (of the whole path outside home), once
// each, in order of first appearance. A file lying directly in home names no folder.
std::vector<std::string> topFolders(const std::vector<Finding>& findings, const std::string& home, std::size_t limit);

}  // namespace quillmoor::ProblemReport
