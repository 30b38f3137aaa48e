// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names of data left by apps known to be gone (a Flatpak app or snap no longer installed, a
// launcher app whose entry vanished or that went to the Trash), lower-cased, as the session last
// recorded them. The leftovers rule reads it while a scan matches the XDG data folders, where a
// folder is only ever a leftover when its app is known to be gone: a folder without an app proves
// nothing by itself. One per session, shared with the rule-filter check of its scans.
//
// Thread: any.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quillmoor {

class GoneApps {
public:
    void remember(std::set<std::string> lowerNames);
    // `name` compared ignoring ASCII case.
    bool known(std::string_view name) const;
    // True when `path` is an entry of a folder where only a known-gone app's data is a leftover:
    // "~/.config", "~/.local/share", "~/.cache", "~/.local/state" or "~/snap".
    static bool isInDataFolder(std::string_view path);

private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> names_;
};

}  // namespace quillmoor
