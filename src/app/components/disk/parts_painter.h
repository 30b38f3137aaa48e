// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The painted pieces of the disk parts: `PartsBarShape` (the proportional bar: parts side by side
// with 2-point gaps, clipped to one rounded rectangle so only the outer ends are round, resizing
// with Motion's standard curve) and `PartSwatch` (one part's paint filling its frame). Both read
// their colours from the palette of their engine's app context and repaint when it changes.
//
// Fills: a colour; stripes rising at 45° every 8 points, 4 wide, over a base (grey, or the lighter
// grey set); the free look (near-background fill with a faint border inside the edge).
//
// Thread: GUI thread (painting happens where Qt Quick asks for it).

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantAnimation>

#include "app/components/disk/disk_parts.h"
#include "app/components/disk/disk_parts_model.h"

class QPainter;

namespace quillmoor {

class Palette;
class Motion;

// Paints `kind` into `rect` (colour fills take the palette entry `colorName`).
void paintPartFill(QPainter& painter, const QRectF& rect, FillKind kind, const QString& colorName,
                   const Palette& palette);

class PaletteItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit PaletteItem(QQuickItem* parent = nullptr);

protected:
    void componentComplete() override;
    const Palette* palette() const { return palette_; }
    Motion* motion() const { return motion_; }

private:
    QPointer<Palette> palette_;
    QPointer<Motion> motion_;
};

class PartsBarShape : public PaletteItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::DiskPartsModel* parts READ parts WRITE setParts NOTIFY partsChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit PartsBarShape(QQuickItem* parent = nullptr);

    DiskPartsModel* parts() const { return parts_; }
    void setParts(DiskPartsModel* parts);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

    // The widths painted now (mid-animation, between the old and the new ones).
    Q_INVOKABLE QList<qreal> paintedWidths() const;

    void paint(QPainter* painter) override;

signals:
    void partsChanged();
    void radiusChanged();

private:
    std::vector<double> targetWidths() const;
    void partsUpdated();

    QPointer<DiskPartsModel> parts_;
    qreal radius_ = 5;
    std::vector<std::int64_t> sizes_;
    std::vector<double> fromShares_;  // the widths' shares of the bar when the animation started
    QVariantAnimation animation_;
};

class PartSwatch : public PaletteItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY fillChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY fillChanged)

public:
    explicit PartSwatch(QQuickItem* parent = nullptr);
    QString fill() const { return fill_; }
    void setFill(const QString& fill);
    QString color() const { return color_; }
    void setColor(const QString& color);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void fillChanged();

private:
    QString fill_ = QStringLiteral("free");
    QString color_;
    qreal radius_ = 2;
};

}  // namespace quillmoor
