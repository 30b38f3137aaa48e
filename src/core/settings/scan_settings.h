// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two settings that shape a scan, read from the user defaults: how many days without activity
// make a code project idle, and which folders the scan leaves out. The Settings window writes both.
// Unreadable or unexpected values fall back to the defaults below; nothing here fails.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_defaults.h"

namespace quillmoor::ScanSettings {

inline constexpr const char* idleDaysKey = "quillmoor.general.idleDays";  // integer
inline constexpr const char* excludedKey = "quillmoor.general.excluded";  // array of path strings
inline constexpr std::array<std::int64_t, 4> idleChoices{30, 60, 90, 180};
inline constexpr std::int64_t defaultIdleDays = 60;

// The stored idle days when they are one of idleChoices, else defaultIdleDays.
std::int64_t idleDays(const platform::UserDefaults& defaults);

// The excluded folders in stored order, as given (not checked); empty when the value is missing or
// is not an array of strings.
std::vector<std::string> excluded(const platform::UserDefaults& defaults);

// True when `path` is `folder` or lies below it ("/a/b" covers "/a/b" and "/a/b/c", not "/a/bc").
// Exact, case-sensitive byte comparison.
bool covers(std::string_view folder, std::string_view path);

}  // namespace quillmoor::ScanSettings
