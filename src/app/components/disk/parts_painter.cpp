// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/parts_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include "app/app_context.h"
#include "app/components/look/motion.h"
#include "app/components/look/palette.h"

namespace quillmoor {

namespace {

// Paints disk parts, as a whole proportional bar or as a single swatch, through one shared
// function, paintPartFill. Both items take their palette in componentComplete, repaint when it
// changes and paint nothing without one. The bar keeps the sizes it last took from its model; when
// they change, partsUpdated records the painted widths as starting shares and runs an animation
// from 0 to 1, and paintedWidths blends from those shares to the target at each repaint.
FillKind fillKindFromName(const QString& name) {
    for (const auto kind : {FillKind::color, FillKind::striped, FillKind::stripedLight, FillKind::free})
        if (fillKindName(kind) == name) return kind;
    return FillKind::free;
}

void paintStripes(QPainter& painter, const QRectF& rect, const QColor& base, const QColor& stripe) {
    painter.save();
    // Intersecting keeps the rounded clip the caller has set; replacing it would let stripes show
    // in the corners. The restore below drops this narrower clip before the next part is painted.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, base);
    QPainterPath path;
    const double h = rect.height();
    // Each stripe rises to the right by the full height, so the first starts one height left of
    // the edge to cover the top left corner. For a rectangle 20 wide and 12 high, x runs through
    // -12, -4, 4 and 12.
    for (double x = -h; x < rect.width(); x += 8) {
        path.moveTo(rect.left() + x, rect.bottom());
        path.lineTo(rect.left() + x + h, rect.top());
    }
    painter.strokePath(path, QPen(stripe, 4));
    painter.restore();
}

}  // namespace

void paintPartFill(QPainter& painter, const QRectF& rect, FillKind kind, const QString& colorName,
                   const Palette& palette) {
    // A part of no width must leave nothing behind, not even the outline of the free fill.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    switch (kind) {
        case FillKind::color:
            painter.fillRect(rect, palette.named(colorName.toLatin1().constData()));
            break;
        case FillKind::striped:
            paintStripes(painter, rect, palette.named("Stripes.base"), palette.named("Stripes.stripe"));
            break;
        case FillKind::stripedLight:
            paintStripes(painter, rect, palette.lightStripeBase(), palette.lightStripe());
            break;
        case FillKind::free: {
            QColor border = palette.primary();
            border.setAlphaF(0.18f);
            painter.save();
            painter.setPen(QPen(border, 1));
            painter.setBrush(palette.named("DiskBar.freeColor"));
            // Inside the edge: the 1-point line sits half a point in from each side.
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            painter.restore();
            break;
        }
    }
}

PaletteItem::PaletteItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// The engine is looked up here and not in the constructor, because an item gets its QML context
// only after it is constructed.
void PaletteItem::componentComplete() {
    QQuickPaintedItem::componentComplete();
    if (auto* context = AppContext::of(qmlEngine(this))) {
        palette_ = context->palette();
        motion_ = context->motion();
        connect(palette_, &Palette::colorsChanged, this, [this] { update(); });
        connect(palette_, &Palette::darkChanged, this, [this] { update(); });
    }
    update();
}

PartsBarShape::PartsBarShape(QQuickItem* parent) : PaletteItem(parent) {
    // The animated value is plain progress; duration and easing are set at each start in
    // partsUpdated.
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
}

void PartsBarShape::setParts(DiskPartsModel* parts) {
    if (parts_ == parts) return;
    if (parts_) disconnect(parts_, nullptr, this, nullptr);
    parts_ = parts;
    if (parts_) connect(parts_, &DiskPartsModel::partsChanged, this, &PartsBarShape::partsUpdated);
    // With no earlier sizes, partsUpdated sees nothing to animate from, so the new model's parts
    // appear at their final widths instead of growing out of the former model's.
    sizes_.clear();
    fromShares_.clear();
    partsUpdated();
    animation_.stop();
    emit partsChanged();
}

void PartsBarShape::setRadius(qreal radius) {
    if (qFuzzyCompare(radius_, radius)) return;
    radius_ = radius;
    update();
    emit radiusChanged();
}

std::vector<double> PartsBarShape::targetWidths() const {
    return partWidths(sizes_, width());
}

void PartsBarShape::partsUpdated() {
    std::vector<std::int64_t> sizes;
    if (parts_)
        for (const auto& part : parts_->parts()) sizes.push_back(part.bytes);
    if (sizes == sizes_) return;
    // Start from what is on screen now, as shares, so a resize mid-animation keeps its place.
    const QList<qreal> painted = paintedWidths();
    // Blending pairs old and new widths by position, so it needs the same number of parts; the
    // width must be above 0 because the shares are divided by it.
    const bool animate = motion() && !sizes_.empty() && painted.size() == qsizetype(sizes.size()) && width() > 0;
    // Only after paintedWidths() has run, as that reads the old sizes_ through targetWidths().
    sizes_ = std::move(sizes);
    fromShares_.clear();
    if (animate) {
        for (const qreal w : painted) fromShares_.push_back(w / width());
        const MotionCurve& curve = motion()->curve(MotionKind::standard);
        // start() does nothing on a running animation, so it is stopped first to begin again at 0.
        animation_.stop();
        animation_.setDuration(curve.durationMs);
        animation_.setEasingCurve(curve.easing);
        animation_.start();
    } else {
        animation_.stop();
    }
    update();
}

QList<qreal> PartsBarShape::paintedWidths() const {
    const auto target = targetWidths();
    QList<qreal> widths;
    // Without a matching set of starting shares the target widths are used as they are.
    const bool running = animation_.state() == QAbstractAnimation::Running && fromShares_.size() == target.size();
    const double progress = running ? animation_.currentValue().toDouble() : 1.0;
    for (std::size_t i = 0; i < target.size(); ++i) {
        // The starting share is scaled by the present width: a share of 0.25 in a bar 200 wide
        // starts at 50, and halfway to a target of 100 the part is 75 wide.
        const double from = running ? fromShares_[i] * width() : target[i];
        widths.append(from + (target[i] - from) * progress);
    }
    return widths;
}

void PartsBarShape::paint(QPainter* painter) {
    if (!palette() || !parts_) return;
    const auto& parts = parts_->parts();
    const QList<qreal> widths = paintedWidths();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
    painter->setClipPath(clip);
    double x = 0;
    // Parts come from the model and widths from sizes_, which follows it only on partsChanged, so
    // both lengths bound the loop.
    for (std::size_t i = 0; i < parts.size() && qsizetype(i) < widths.size(); ++i) {
        const double w = widths[qsizetype(i)];
        paintPartFill(*painter, QRectF(x, 0, w, height()), parts[i].fill.kind,
                      QString::fromLatin1(parts[i].fill.color ? parts[i].fill.color : ""), *palette());
        // This 2 must match the default gap of partWidths, which targetWidths() relies on;
        // otherwise the last part would end short of the right edge or run past it.
        x += w + 2;
    }
}

PartSwatch::PartSwatch(QQuickItem* parent) : PaletteItem(parent) {}

void PartSwatch::setFill(const QString& fill) {
    if (fill_ == fill) return;
    fill_ = fill;
    update();
    emit fillChanged();
}

void PartSwatch::setColor(const QString& color) {
    if (color_ == color) return;
    color_ = color;
    update();
    emit fillChanged();
}

void PartSwatch::setRadius(qreal radius) {
    if (qFuzzyCompare(radius_, radius)) return;
    radius_ = radius;
    update();
    emit fillChanged();
}

void PartSwatch::paint(QPainter* painter) {
    if (!palette()) return;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
    painter->setClipPath(clip);
    // An unknown fill name comes back as the free kind, so the swatch then shows the outlined free
    // look.
    paintPartFill(*painter, QRectF(0, 0, width(), height()), fillKindFromName(fill_), color_, *palette());
}

}  // namespace quillmoor
