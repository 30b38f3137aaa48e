// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The raccoon's two sprite sheets cut into their nine cells, once per sheet and process, and served
// to QML as "image://mascot/<sheet name>/<cell>" (for example "image://mascot/raccoon-reactions/3").
//
// A cell's side is the sheet's width divided by 3, rounded down, and every cell keeps its own index
// whatever the sheet's size: a cell that does not fit inside the sheet is an empty image at its
// place, so a short or odd-sized sheet never moves a later cell onto an earlier mood.
//
// Thread: any; each sheet is cut on first use, once (the image provider may ask from QML's loader
// thread).

#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <array>
#include <mutex>  // std::once_flag

#include "core/mascot/mascot_mood.h"

namespace quillmoor {

inline constexpr int mascotCellCount = mascotSheetGrid * mascotSheetGrid;
using MascotCells = std::array<QImage, mascotCellCount>;

// The nine cells of `sheet`, row by row from the top-left; all empty for an empty sheet.
MascotCells cutMascotSheet(const QImage& sheet);

class MascotSprites {
public:
    // Reads "<folder>/<sheet name>.png"; the app's sheets are compiled in under ":/mascot".
    explicit MascotSprites(QString folder = QStringLiteral(":/mascot"));

    // The cell image; empty for an index outside 0...8 or a sheet that could not be read (logged
    // once).
    QImage cell(MascotSheet sheet, int index);
    // Cuts both sheets now, so that the first raccoon shown does not wait for it (for a start-up
    // thread: a cell asked for meanwhile waits for its sheet's cut, never cuts it twice).
    void prepare();

private:
    const MascotCells& cells(MascotSheet sheet);

    QString folder_;
    std::array<std::once_flag, 2> cut_;
    std::array<MascotCells, 2> cells_;
};

// Serves "image://mascot/<sheet name>/<cell>", scaled to the requested size when one is given.
class MascotImageProvider : public QQuickImageProvider {
public:
    // `sprites` must outlive the provider (the app context owns it; the engine owns the provider).
    explicit MascotImageProvider(MascotSprites* sprites);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    MascotSprites* sprites_;
};

}  // namespace quillmoor
