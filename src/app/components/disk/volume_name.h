// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quillmoor {

// What a disk is called when its volume has no name of its own.
inline constexpr const char* fallbackVolumeName = "Computer";

}  // namespace quillmoor
