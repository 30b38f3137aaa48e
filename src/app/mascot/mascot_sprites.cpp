// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/mascot_sprites.h"

#include <QImageReader>

#include "app/components/text/key_text.h"
#include "support/log.h"

namespace quillmoor {

// Cuts the two raccoon sheets into cells and serves them to Qt Quick by id. A request runs from
// requestImage through cell to cells, which reads and cuts a sheet the first time it is wanted and
// afterwards hands out the stored cells. The same path serves prepare, so warming up early and
// asking late share one cut. Failures travel as null images until requestImage swaps in a
// transparent pixel.
MascotCells cutMascotSheet(const QImage& sheet) {
    MascotCells cells;
    const int side = sheet.width() / mascotSheetGrid;
    if (side < 1) return cells;
    for (int i = 0; i < mascotCellCount; ++i) {
        // Index 5 in a grid of 3 is column 2, row 1. A 300 by 250 sheet has a side of 100, so
        // cells 6 to 8 would end at 300 and stay null.
        const QRect square((i % mascotSheetGrid) * side, (i / mascotSheetGrid) * side, side, side);
        // A cell that reaches past the sheet stays empty rather than being skipped.
        if (sheet.rect().contains(square)) cells[static_cast<size_t>(i)] = sheet.copy(square);
    }
    return cells;
}

MascotSprites::MascotSprites(QString folder) : folder_(std::move(folder)) {}

QImage MascotSprites::cell(MascotSheet sheet, int index) {
    if (index < 0 || index >= mascotCellCount) return {};
    return cells(sheet)[static_cast<size_t>(index)];
}

void MascotSprites::prepare() {
    for (const auto sheet : {MascotSheet::directions, MascotSheet::reactions}) cells(sheet);
}

const MascotCells& MascotSprites::cells(MascotSheet sheet) {
    const auto slot = static_cast<size_t>(sheet);
    // The slot is written only inside call_once, so the reference returned below can be read
    // without a lock. The enum value indexes both two-element arrays; a further sheet needs them
    // enlarged.
    std::call_once(cut_[slot], [&] {
        const QString name = keyText(mascotSheetName(sheet));
        // PNG is built in: naming it and not guessing keeps the reader from loading every image
        // plugin (a dozen libraries) to ask each whether it knows the file.
        QImageReader reader(folder_ + QLatin1Char('/') + name + QStringLiteral(".png"), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull()) {
            qCWarning(logApp) << "the mascot sheet" << name << "could not be read:" << reader.errorString();
            // A plain return still completes the once_flag, so a failed read is neither retried
            // nor logged again; only an exception would leave it open.
            return;
        }
        cells_[slot] = cutMascotSheet(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    });
    return cells_[slot];
}

MascotImageProvider::MascotImageProvider(MascotSprites* sprites)
    : QQuickImageProvider(QQuickImageProvider::Image), sprites_(sprites) {}

QImage MascotImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    bool isNumber = false;
    // toInt gives 0 for text that is no number, which is also a valid cell, hence the separate
    // isNumber check.
    const int index = parts.size() == 2 ? parts[1].toInt(&isNumber) : -1;
    const auto sheet = parts.size() == 2 ? mascotSheetNamed(parts[0].toStdString()) : std::nullopt;
    QImage image;
    if (sheet && isNumber) image = sprites_->cell(*sheet, index);
    if (image.isNull()) {
        qCWarning(logApp) << "no mascot image" << id;
        // Qt Quick treats a null image as a failed load; a transparent pixel loads and draws
        // nothing.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        // A request with just one positive dimension gets the cell unscaled. A square cell asked
        // for at 84 by 60 comes back as 60 by 60, and the size reported is that real one.
        image.fill(Qt::transparent);
    } else if (requestedSize.width() > 0 && requestedSize.height() > 0 && requestedSize != image.size()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size) *size = image.size();
    return image;
}

}  // namespace quillmoor
