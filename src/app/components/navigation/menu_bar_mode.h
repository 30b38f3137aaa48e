// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tray item shows (the setting keeps its menu-bar name, as its key does), as the user
// chose it in Settings, stored as its raw string under "quillmoor.general.menuBar": "number" (the
// pie glyph and the free space), "icon" (the glyph alone) or "off" (no item). A missing value or
// any other string, also one differing only in letter case, reads as number. Nothing here writes
// the key.
//
// The choice takes effect only while a tray host runs: the item is on when the mode is not off
// and a host exists (`menuBarEffective`). Every decision (quit with the last window, a login
// launch without a window, showing the item) uses that, and the stored mode is never rewritten.
//
// Thread: GUI thread.

#include <QString>
#include <array>
#include <optional>

#include "platform/user_defaults.h"

namespace quillmoor {

enum class MenuBarMode { number, icon, off };

inline constexpr const char* menuBarModeKey = "quillmoor.general.menuBar";
inline constexpr std::array<MenuBarMode, 3> allMenuBarModes{MenuBarMode::number, MenuBarMode::icon, MenuBarMode::off};

QString rawValue(MenuBarMode mode);
// Exact, case-sensitive: nullopt for anything but the three raw values.
std::optional<MenuBarMode> menuBarModeFromRaw(const QString& raw);
// The Settings picker's title: "Number", "Icon only", "Off".
QString menuBarModeTitle(MenuBarMode mode);
MenuBarMode currentMenuBarMode(const platform::UserDefaults& defaults);

inline bool menuBarEffective(MenuBarMode mode, bool trayHost) {
    return mode != MenuBarMode::off && trayHost;
}

}  // namespace quillmoor
