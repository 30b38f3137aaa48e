// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// User picks: files and folders the user chose by hand (explore, large files, duplicates) and
// applications to uninstall. A pick becomes a FindingItem so that it goes through the same gate,
// cleaner and undo ledger as findings. The gate's pick checks live with the gate in
// core/clean/safety_gate_picks.cpp.

#include <cstdint>
#include <optional>
#include <string>

#include "core/findings/finding.h"

namespace quillmoor {

enum class PickKind { userFile, appBundle };

// The item for a picked path, from one lstat; nullopt when the path cannot be examined.
// A folder named "X.app" (any case) is named "X". Bytes: the given size; when absent, 0 for a
// folder and the allocated size (blocks x 512) for anything else.
std::optional<FindingItem> pickItem(const std::string& path, std::optional<std::int64_t> bytes = std::nullopt);
// Whether a path that gives no item is gone: nothing by that name, or a folder on the way is no
// longer one. An entry behind a folder that can't be gone through is not gone, only out of reach,
// and the gate's check of it says why.
bool pickGone(const std::string& path);
// What a screen's tick on a listed path has the gate check: its item; or, when the path is out of
// reach (a folder on the way locked since the scan), an item of what the list knows (path, name,
// bytes), which the gate refuses for that cause. nullopt only when the path is gone.
std::optional<FindingItem> pickTicked(const std::string& path, std::int64_t bytes);

// "CFBundleIdentifier" of "<app>/Contents/Info.plist" (XML or binary), read without following
// links and only from a regular file of at most 1 MiB; nullopt when unreadable or not a string.
std::optional<std::string> bundleIdentifier(const std::string& appPath);

}  // namespace quillmoor
