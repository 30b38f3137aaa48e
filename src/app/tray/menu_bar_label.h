// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray item's texts. In number mode with a measurement: "◔ 12.3 GB" (the label a text menu
// bar would show), the tooltip and accessible name "Quillmoor, 12.3 GB free", and the compact
// digits the square icon can hold ("12G"). Otherwise the glyph alone, named "Quillmoor", and no
// digits. The glyph never changes with the free share.
//
// Thread: any (pure functions).

#include <QString>
#include <cstdint>
#include <optional>

#include "app/components/navigation/menu_bar_mode.h"
#include "core/scan/scan_types.h"

namespace quillmoor {

inline constexpr char32_t menuBarGlyph = U'\u25D4';  // CIRCLE WITH UPPER RIGHT QUADRANT BLACK

struct MenuBarLabel {
    QString text;            // "◔ 12.3 GB" or "◔"
    QString accessibleName;  // "Quillmoor, 12.3 GB free" or "Quillmoor"; also the tooltip
    QString iconDigits;      // "12G", or empty for the glyph alone
};

MenuBarLabel menuBarLabel(MenuBarMode mode, const std::optional<DiskInfo>& disk);

// The free space in at most four characters for the icon: the decimal unit that keeps the value
// at 1 or more, one decimal below 10 ("8.1G"), none from 10 ("81G", "950M"); "0B" for nothing.
QString compactBytes(std::int64_t bytes);

}  // namespace quillmoor
