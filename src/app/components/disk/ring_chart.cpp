// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/ring_chart.h"

#include <QCursor>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "support/floor_mod.h"

namespace quillmoor {

namespace ExplorePalette {
namespace {
constexpr std::array<QRgb, 6> hues{0x4F8DF9, 0xFF9F45, 0xF5C451, 0x34C759, 0xA98CF7, 0x5AC8FA};
// Signed steps for shift(): 0 keeps the base, negatives darken and positives lighten. Fewer than
// `shadeCount` values would still compile, the rest becoming 0 and repeating the base.
constexpr std::array<double, shadeCount> shades{0, -0.14, 0.18, -0.24, 0.32, 0.44, -0.32, 0.54};
constexpr std::array<double, 3> greys{0, 0.16, -0.10};
constexpr QRgb greyLight = 0xB9BCC4;
constexpr QRgb greyDark = 0x5E6168;

double shift(int byte, double factor) {
    const double c = byte / 255.0;
    return factor <= 0 ? c * (1 + factor) : c + (1 - c) * factor;
}
}  // namespace

QColor color(std::optional<int> hue, int shade, bool dark) {
    QRgb base;
    double factor;
    if (!hue) {
        base = dark ? greyDark : greyLight;
        // A plain % would leave -1 negative, and the cast to size_t would turn that into a huge
        // index; floorMod makes it 2 here.
        factor = greys[std::size_t(floorMod(shade, int(greys.size())))];
    } else {
        base = hues[std::size_t(floorMod(*hue, int(hues.size())))];
        factor = shades[std::size_t(floorMod(shade, int(shades.size())))];
    }
    // Only lightening is damped: 0.54 becomes 0.324, while -0.32 stays as it is.
    if (dark && factor > 0) factor *= 0.6;
    return QColor::fromRgbF(float(shift(qRed(base), factor)), float(shift(qGreen(base), factor)),
                            float(shift(qBlue(base), factor)), 1.0f);
}
}  // namespace ExplorePalette

namespace RingGeometry {
namespace {
// Slightly under one turn, so an arc whose share falls short of 1 by rounding still counts as
// full.
constexpr double fullTurn = 0.9999;

// Qt's angles are degrees counter-clockwise from 3 o'clock; ours are turns clockwise from 12.
double qtDegrees(double fraction) {
    // 0 gives 90 (12 o'clock), 0.25 gives 0 (3 o'clock) and 0.5 gives -90 (6 o'clock).
    return 90.0 - fraction * 360.0;
}
}  // namespace

Frame frame(QSizeF size) {
    const double side = std::min(size.width(), size.height());
    return Frame{QPointF(size.width() / 2, size.height() / 2), side / 2};
}

QPainterPath arc(const Explore::Segment& segment, QPointF centre, double radius) {
    // at() throws for a ring outside the table; a negative ring becomes a huge index through the
    // cast and throws too.
    const auto& ring = Explore::rings.at(std::size_t(segment.ring));
    const double outer = radius * ring.outer;
    const double inner = radius * ring.inner;
    QPainterPath path;
    // Both ellipses run the same way round, so a winding fill would paint the hole as well.
    path.setFillRule(Qt::OddEvenFill);
    if (segment.end - segment.start > fullTurn) {
        path.addEllipse(centre, outer, outer);
        path.addEllipse(centre, inner, inner);
        return path;
    }
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
    const double sweep = (segment.end - segment.start) * 360.0;
    // Without this move the path would begin with a line from its default origin. For an arc from
    // 0 to 0.25 the outer edge goes from 90° by -90° to 0°; the second arcTo adds the straight
    // edge inwards and returns by +90°, and closing draws the other radial edge.
    path.arcMoveTo(outerBox, qtDegrees(segment.start));
    path.arcTo(outerBox, qtDegrees(segment.start), -sweep);
    path.arcTo(innerBox, qtDegrees(segment.end), sweep);
    path.closeSubpath();
    return path;
}

bool isLit(const Explore::Segment& segment, const Explore::Segment& hovered) {
    if (segment == hovered) return true;
    if (!hovered.path) return false;
    if (hovered.ring == 0) return segment.parent && *segment.parent == *hovered.path;
    return segment.path == hovered.parent;
}

// Turns item coordinates into offsets from the centre in units of the radius, y still downwards:
// in a 300 x 200 item, (200, 100) becomes (0.5, 0). The radius check keeps an empty item from
// dividing by zero.
std::optional<Explore::Hit> hitAt(const std::vector<Explore::Segment>& segments, QPointF point, QSizeF size) {
    const auto [centre, radius] = frame(size);
    if (radius <= 0) return std::nullopt;
    return Explore::hit(segments, (point.x() - centre.x()) / radius, (point.y() - centre.y()) / radius);
}

std::optional<int> indexAt(const std::vector<Explore::Segment>& segments, QPointF point, QSizeF size) {
    const auto hit = hitAt(segments, point, size);
    if (!hit || hit->kind != Explore::Hit::Kind::segment) return std::nullopt;
    return int(hit->index);
}

void paint(QPainter& painter, QSizeF size, const std::vector<Explore::Segment>& segments,
           const std::vector<QColor>& colors, int hovered, int focused, bool showsFocus, const QColor& accent,
           qreal devicePixelRatio) {
    // The ratio is not needed here because RingPicture reads it from the painter's device.
    Q_UNUSED(devicePixelRatio);
    RingPicture picture;
    picture.paint(painter, size, segments, colors, hovered, focused, showsFocus, accent);
}
}  // namespace RingGeometry

// The role order must match the order of the values that set() puts in each row.
RingSegments::RingSegments(QObject* parent)
    : QObject(parent),
      items_({QByteArrayLiteral("label"), QByteArrayLiteral("value"), QByteArrayLiteral("button"),
              QByteArrayLiteral("index")}) {}

void RingSegments::set(std::vector<Explore::Segment> segments, std::vector<QColor> colors,
                       const std::vector<QString>& labels) {
    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(segments.size()));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        // A remainder is keyed by the arc it lies over, so both rings' remainders stay distinct.
        const QString key = s.path ? keyText(*s.path) : QStringLiteral("\x01rest:") + keyText(s.parent.value_or(""));
        rows.append(
            {key, {i < labels.size() ? labels[i] : QString(), formatBytes(s.bytes), s.path.has_value(), int(i)}});
    }
    // Moved only now because the loop above still reads the segments. `changed` comes last, so its
    // receivers find arcs, colours and rows already in step.
    segments_ = std::move(segments);
    colors_ = std::move(colors);
    items_.setRows(std::move(rows));
    emit changed();
}

RingChart::RingChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void RingChart::setSource(RingSegments* source) {
    if (source_ == source) return;
    disconnect(sourceConnection_);
    source_ = source;
    // RingPicture notices a different arc count, size or transform by itself, but not other arcs
    // or colours in equal number, so it has to be told.
    picture_.invalidate();
    if (source_)
        sourceConnection_ = connect(source_, &RingSegments::changed, this, [this] {
            lastPointed_ = -2;  // new arcs: the arc under a still pointer is news again
            picture_.invalidate();
            update();
        });
    emit sourceChanged();
    update();
}

// The index is not range-checked here; painting treats one outside the arcs as no hover. The
// picture stays valid, since only its dimmed copy depends on the hovered index.
void RingChart::setHovered(int index) {
    if (hovered_ == index) return;
    hovered_ = index;
    emit hoveredChanged();
    update();
}

void RingChart::setFocused(int index) {
    if (focused_ == index) return;
    focused_ = index;
    emit focusedChanged();
    if (showsFocus_) update();
}

void RingChart::setShowsFocus(bool shows) {
    if (showsFocus_ == shows) return;
    showsFocus_ = shows;
    emit showsFocusChanged();
    update();
}

void RingChart::setAccent(const QColor& accent) {
    if (accent_ == accent) return;
    accent_ = accent;
    emit accentChanged();
    // The accent colours nothing but the focus ring, so a hidden ring needs no repaint.
    if (showsFocus_) update();
}

void RingChart::paint(QPainter* painter) {
    // The QPointer turns null when the source is destroyed; the chart then paints nothing.
    if (!source_) return;
    picture_.paint(*painter, size(), source_->segments(), source_->colors(), hovered_, focused_, showsFocus_, accent_);
}

// Covers the whole disc, hole and gaps included, unlike hitUnder().
bool RingChart::insideCircle(QPointF point) const {
    const auto [centre, radius] = RingGeometry::frame(size());
    const QPointF offset = point - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

std::optional<Explore::Hit> RingChart::hitUnder(QPointF point) const {
    if (!source_) return std::nullopt;
    return RingGeometry::hitAt(source_->segments(), point, size());
}

// Reports changes only, on two separate channels. Moving from the hole to a gap clears
// `centreHovered` but emits no `pointed`, as both count as -1. With `lastPointed_` starting at -2,
// the first event is told even when it hits nothing.
void RingChart::point(std::optional<Explore::Hit> hit) {
    const bool centre = hit && hit->kind == Explore::Hit::Kind::centre;
    if (centreHovered_ != centre) {
        centreHovered_ = centre;
        emit centreHoveredChanged();
    }
    const int index = hit && hit->kind == Explore::Hit::Kind::segment ? int(hit->index) : -1;
    if (index == lastPointed_) return;
    // Stored before the signal: if a handler replaces the arcs, the reset to -2 must not be
    // overwritten afterwards.
    lastPointed_ = index;
    emit pointed(index);
}

void RingChart::hoverMoveEvent(QHoverEvent* event) {
    point(hitUnder(event->position()));
}

void RingChart::hoverLeaveEvent(QHoverEvent*) {
    point(std::nullopt);
}

void RingChart::mousePressEvent(QMouseEvent* event) {
    // Accepting the press is what brings the release to this item; a press in the corners outside
    // the circle is left to items beneath.
    pressed_ = insideCircle(event->position());
    event->setAccepted(pressed_);
}

void RingChart::mouseReleaseEvent(QMouseEvent* event) {
    // Clears the flag on every release and drops one with no accepted press before it. The target
    // is what lies under the release point, not where the press began.
    if (!std::exchange(pressed_, false)) return;
    const auto hit = hitUnder(event->position());
    if (!hit) return;
    if (hit->kind == Explore::Hit::Kind::centre)
        emit tapped(true, -1);
    else
        emit tapped(false, int(hit->index));
}

}  // namespace quillmoor
