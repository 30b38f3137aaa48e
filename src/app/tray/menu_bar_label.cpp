// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/menu_bar_label.h"

#include <array>
#include <cmath>

#include "app/components/text/formatters.h"

namespace quillmoor {

MenuBarLabel menuBarLabel(MenuBarMode mode, const std::optional<DiskInfo>& disk) {
    const QString glyph = QString::fromUcs4(&menuBarGlyph, 1);
    // A missing measurement is treated like glyph mode, so number mode shows no figure until the
    // first one arrives.
    if (mode != MenuBarMode::number || !disk) return {glyph, QStringLiteral("Quillmoor"), QString()};
    const QString free = formatBytes(disk->available);
    return {glyph + QLatin1Char(' ') + free, QStringLiteral("Quillmoor, ") + free + QStringLiteral(" free"),
            compactBytes(disk->available)};
}

QString compactBytes(std::int64_t bytes) {
    if (bytes < 1000) return bytes <= 0 ? QStringLiteral("0B") : QString::number(bytes) + QLatin1Char('B');
    // Six units cover the whole range: the largest int64 is about 9.2e18, which shows as "9.2E".
    constexpr std::array units{'K', 'M', 'G', 'T', 'P', 'E'};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    // Move up while the shown figure would reach 1000 (999.6 KB shows as 1.0M, not 1000K).
    while (unit + 1 < units.size() && std::round(value) >= 1000) {
        value /= 1000;
        ++unit;
    }
    // The limit is 9.95, not 10, because one decimal would round 9.96 to "10.0M", five characters;
    // it falls through and shows as "10M".
    if (value < 9.95) return QString::number(value, 'f', 1) + QLatin1Char(units[unit]);
    return QString::number(std::llround(value)) + QLatin1Char(units[unit]);
}

}  // namespace quillmoor
