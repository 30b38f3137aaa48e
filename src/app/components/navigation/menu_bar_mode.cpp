// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/navigation/menu_bar_mode.h"

#include "app/components/text/key_text.h"

namespace quillmoor {

// Turns the tray item's mode into its stored string and back, and reads the current mode from the
// user defaults. Parsing compares the input with rawValue of each listed mode, so both directions
// share one spelling, and currentMenuBarMode covers an absent or unknown value.
QString rawValue(MenuBarMode mode) {
    switch (mode) {
        case MenuBarMode::number:
            return QStringLiteral("number");
        case MenuBarMode::icon:
            return QStringLiteral("icon");
        case MenuBarMode::off:
            return QStringLiteral("off");
    }
    return QStringLiteral("number");
}

std::optional<MenuBarMode> menuBarModeFromRaw(const QString& raw) {
    // A mode missing from allMenuBarModes would still get a raw string but never be parsed back.
    for (const auto mode : allMenuBarModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

QString menuBarModeTitle(MenuBarMode mode) {
    switch (mode) {
        case MenuBarMode::number:
            return QStringLiteral("Number");
        case MenuBarMode::icon:
            return QStringLiteral("Icon only");
        case MenuBarMode::off:
            return QStringLiteral("Off");
    }
    return QString();
}

MenuBarMode currentMenuBarMode(const platform::UserDefaults& defaults) {
    const auto stored = defaults.stringValue(menuBarModeKey);
    if (!stored) return MenuBarMode::number;
    return menuBarModeFromRaw(keyText(*stored)).value_or(MenuBarMode::number);
}

}  // namespace quillmoor
