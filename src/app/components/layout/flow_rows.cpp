// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/layout/flow_rows.h"

#include <algorithm>

namespace quillmoor {

// Fills rows greedily in a single pass, looking only at the last row, and measures the block they
// form.
std::vector<FlowRow> flowRows(std::span<const QSizeF> sizes, double width, double hSpacing) {
    std::vector<FlowRow> rows;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF size = sizes[std::size_t(i)];
        if (!rows.empty()) {
            FlowRow& row = rows.back();
            // With width 100 and spacing 10, items of 40, 40 and 20 reach 40, then 90, then 120,
            // so the third opens a new row. An exact fit stays.
            const double candidate = row.width + hSpacing + size.width();
            if (candidate <= width) {
                row.items.push_back(i);
                row.width = candidate;
                row.height = std::max(row.height, size.height());
                continue;
            }
        }
        rows.push_back({{i}, size.width(), size.height()});
    }
    return rows;
}

QSizeF flowSize(std::span<const FlowRow> rows, double vSpacing) {
    if (rows.empty()) return {0, 0};
    double width = 0;
    // The subtraction is unsigned, so the empty case must have returned before it.
    double height = vSpacing * double(rows.size() - 1);
    for (const auto& row : rows) {
        width = std::max(width, row.width);
        height += row.height;
    }
    return {width, height};
}

}  // namespace quillmoor
