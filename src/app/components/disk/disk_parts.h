// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the startup disk is split into labelled parts for display, one definition for every screen
// that shows it (the overview's disk card, the tray popover, the storage screen): the parts, their
// fills, and the geometry of the proportional bar that draws them.
//
// Byte figures may come from a stored cache, so nothing here trusts them: sums saturate, negative
// sizes count as 0, and every share of the bar stays within [0, 1].
//
// Thread: any (pure functions).

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/components/look/palette.h"
#include "core/scan/scan_types.h"
#include "core/storage/storage_snapshot.h"

namespace quillmoor {

enum class FillKind { color, striped, stripedLight, free };

// How a part is painted. `color` names an entry of the palette table ("DiskCard.documents");
// two colour fills are equal when their colour pairs are.
struct DiskFill {
    FillKind kind = FillKind::free;
    const char* color = nullptr;  // only for FillKind::color

    static DiskFill solid(const char* paletteName) { return {FillKind::color, paletteName}; }
    bool operator==(const DiskFill& other) const;
};

struct DiskPart {
    QString id;
    QString label;
    std::int64_t bytes = 0;
    DiskFill fill;
    bool approximate = false;  // legends say "about " before the size
    bool operator==(const DiskPart&) const = default;
};

// Without a snapshot: Used (total − available, never below 0) and Free. With one: the categories
// Documents, Apps, System Data, the system, Developer, Other users that hold at least 1 byte (a category
// listed twice counts its sum), then Free, which is always last and always `disk.available`.
// `systemName` labels the operating system's own part (its stored name stays "macOS").
std::vector<DiskPart> diskParts(const DiskInfo& disk, const std::optional<StorageSnapshot>& storage,
                                const QString& systemName = QStringLiteral("Linux"));

// The width of each part in a bar `barWidth` wide with `gap` between neighbours: each part's share
// of the parts' sum (raised to 1 when below 1) of the width left after the gaps; never negative,
// no minimum. A bar narrower than its gaps gives every part 0.
std::vector<double> partWidths(std::span<const std::int64_t> bytes, double barWidth, double gap = 2);

// "Documents 1.2 GB, Free 3 GB": every part's label and size, without "about ".
QString partsAccessibleText(std::span<const DiskPart> parts);
// The size as the legend writes it: "about 8.1 GB" for an approximate part.
QString legendSizeText(const DiskPart& part);

// The colour pair of a palette entry; black on black for an unknown name.
ColorPair paletteColor(const char* name);

}  // namespace quillmoor
