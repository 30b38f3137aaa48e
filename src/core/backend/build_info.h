// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What this build is: the project version from the build system. Updates come from the package
// manager, so there is no update check.

#include <string_view>

namespace quillmoor {

struct BuildInfo {
    BuildInfo() = delete;
    // "1.2.3": the CMake project version.
    static std::string_view version();
};

}  // namespace quillmoor
