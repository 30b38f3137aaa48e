// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One insight tile for QML: its caption, figure, line and rows (keyed, so a new scan moves and
// changes rows instead of rebuilding them). `changed` fires only when the tile's texts differ.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "app/components/lists/keyed_list_model.h"
#include "overview_rules.h"

namespace quillmoor {

class InsightTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tiles come from the overview's model")
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString sub READ sub NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(quillmoor::KeyedListModel* rows READ rows CONSTANT)

public:
    explicit InsightTileModel(QObject* parent = nullptr);

    void setTile(overview::Tile tile);
    const overview::Tile& tile() const { return tile_; }

    QString label() const { return tile_.label; }
    QString value() const { return tile_.value; }
    QString sub() const { return tile_.sub; }
    bool waiting() const { return tile_.waiting; }
    KeyedListModel* rows() { return &rows_; }

signals:
    void changed();

private:
    overview::Tile tile_;
    KeyedListModel rows_;
};

}  // namespace quillmoor
