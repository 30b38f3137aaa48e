// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Row breaking of the wrapping layout (legends): items left to right, a new row when the next
// item would pass the width limit. The first item of a row is never moved on, so an item wider
// than the limit gets a row of its own and overflows it. An infinite limit keeps one row.
//
// Thread: any (pure functions).

#include <QSizeF>
#include <span>
#include <vector>

namespace quillmoor {

struct FlowRow {
    std::vector<int> items;  // positions in the item list, in order
    double width = 0;        // the items' widths plus the spacing between them
    double height = 0;       // the tallest item's
    bool operator==(const FlowRow&) const = default;
};

std::vector<FlowRow> flowRows(std::span<const QSizeF> sizes, double width, double hSpacing);
// The widest row by the rows' heights plus `vSpacing` between rows; 0 × 0 without rows.
QSizeF flowSize(std::span<const FlowRow> rows, double vSpacing);

}  // namespace quillmoor
