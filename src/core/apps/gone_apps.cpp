// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/gone_apps.h"

#include <array>

#include "support/path_text.h"

namespace quillmoor {

void GoneApps::remember(std::set<std::string> lowerNames) {
    const std::lock_guard lock(mutex_);
    names_.clear();
    for (auto& name : lowerNames) names_.insert(std::move(name));
}

bool GoneApps::known(std::string_view name) const {
    const std::string lower = asciiLower(name);
    const std::lock_guard lock(mutex_);
    return names_.contains(lower);
}

bool GoneApps::isInDataFolder(std::string_view path) {
    static constexpr std::array<std::string_view, 5> folders{"/.config", "/.local/share", "/.cache", "/.local/state",
                                                             "/snap"};
    const std::string_view parent = parentPath(path);
    for (const auto folder : folders)
        if (parent.ends_with(folder)) return true;
    return false;
}

}  // namespace quillmoor
