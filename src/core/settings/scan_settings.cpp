// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/scan_settings.h"

#include <algorithm>

namespace quillmoor::ScanSettings {

// Reads the scan's two settings with fallbacks and tests whether a folder covers a path; a stored
// 45 is not among the choices and reads as 60, as does a missing value.
std::int64_t idleDays(const platform::UserDefaults& defaults) {
    const std::int64_t days = defaults.integerValue(idleDaysKey).value_or(0);
    return std::find(idleChoices.begin(), idleChoices.end(), days) != idleChoices.end() ? days : defaultIdleDays;
}

std::vector<std::string> excluded(const platform::UserDefaults& defaults) {
    return defaults.stringList(excludedKey).value_or(std::vector<std::string>{});
}

bool covers(std::string_view folder, std::string_view path) {
    if (path == folder) return true;
    if (!path.starts_with(folder)) return false;
    // Here the prefix already ends at a separator, so "/" covers "/a".
    if (folder.ends_with('/')) return true;
    // Without the separator check "/a/b" would cover "/a/bc".
    return path.size() > folder.size() && path[folder.size()] == '/';
}

}  // namespace quillmoor::ScanSettings
