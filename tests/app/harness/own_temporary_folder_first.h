// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Included before every app test's own code (tests/CMakeLists.txt): before main, the program takes
// a temporary folder of its own, which goes when the program ends, however it ends.

#include "test_support/own_temporary_folder.h"

namespace quillmoor::testing {

inline const bool ownTemporaryFolderTaken = (test::useOwnTemporaryFolder(), true);

}  // namespace quillmoor::testing
