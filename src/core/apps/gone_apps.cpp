// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/gone_apps.h"

#include <array>
#include <mutex>

#include "support/path_text.h"

namespace quillmoor {

namespace {

struct Store {
    std::mutex mutex;
    std::set<std::string, std::less<>> names;
};

Store& store() {
    // Never destroyed: a scan thread may still ask while the process exits.
    static auto* s = new Store;
    return *s;
}

}  // namespace

void GoneApps::remember(std::set<std::string> lowerNames) {
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.names.clear();
    for (auto& name : lowerNames) s.names.insert(std::move(name));
}

bool GoneApps::known(std::string_view name) {
    const std::string lower = asciiLower(name);
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    return s.names.contains(lower);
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
