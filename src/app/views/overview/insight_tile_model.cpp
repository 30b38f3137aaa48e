// SPDX-License-Identifier: GPL-3.0-or-later
#include "insight_tile_model.h"

namespace quillmoor {

// Holds one tile's value and copies its rows into a keyed list, dropping an equal tile before any
// work is done.
InsightTileModel::InsightTileModel(QObject* parent) : QObject(parent), rows_({"name", "value"}) {}

void InsightTileModel::setTile(overview::Tile tile) {
    if (tile == tile_) return;
    // Compared before the move below overwrites the old texts; rows are left out.
    const bool textsChanged = tile.label != tile_.label || tile.value != tile_.value || tile.sub != tile_.sub ||
                              tile.waiting != tile_.waiting;
    tile_ = std::move(tile);
    QList<KeyedListModel::Row> rows;
    for (const auto& row : tile_.rows) rows.append({row.key, {row.name, row.value}});
    rows_.setRows(std::move(rows));
    if (textsChanged) emit changed();
}

}  // namespace quillmoor
