// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/ring_picture.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "app/components/disk/ring_chart.h"

namespace quillmoor {

namespace {
constexpr double fullTurn = 0.9999;
constexpr double dimmed = 0.42;
constexpr double gapWidth = 1.5;
constexpr double focusWidth = 2.5;
// The largest step along an arc whose chord stays within this many device pixels of the circle.
constexpr double flatness = 0.1;

QPointF onCircle(QPointF centre, double radius, double fraction) {
    const double angle = 2 * std::numbers::pi * fraction - std::numbers::pi / 2;
    return {centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)};
}

// The outline of one arc in device pixels: the outer edge clockwise, the inner edge back. A full
// turn runs round the outer circle, in to the inner one and round it the other way, which leaves
// the hole out of the fill.
QPolygonF outline(const Explore::Segment& segment, QPointF centre, double radius, const QTransform& transform) {
    const auto& ring = Explore::rings.at(std::size_t(segment.ring));
    const bool full = segment.end - segment.start > fullTurn;
    const double start = full ? 0 : segment.start;
    const double end = full ? 1 : segment.end;
    const double scale = std::max(std::hypot(transform.m11(), transform.m12()), 1e-6);
    const double outer = radius * ring.outer;
    const double inner = radius * ring.inner;
    // Sagitta r(1 - cos(θ/2)) ≈ rθ²/8 kept under `flatness` on the outer (longer) edge.
    const double step = std::sqrt(8 * flatness / std::max(outer * scale, 1.0));
    const int steps = std::max(1, int(std::ceil((end - start) * 2 * std::numbers::pi / step)));
    QPolygonF points;
    points.reserve(2 * (steps + 1));
    for (int i = 0; i <= steps; ++i)
        points.append(transform.map(onCircle(centre, outer, start + (end - start) * i / steps)));
    for (int i = steps; i >= 0; --i)
        points.append(transform.map(onCircle(centre, inner, start + (end - start) * i / steps)));
    return points;
}

QImage::Format formatOf(const QPaintDevice* device) {
    // The picture is blitted into the painter's image: the same format blits without converting.
    if (device && device->devType() == QInternal::Image) {
        const auto format = static_cast<const QImage*>(device)->format();
        if (format == QImage::Format_RGBA8888_Premultiplied || format == QImage::Format_ARGB32_Premultiplied)
            return format;
    }
    return QImage::Format_ARGB32_Premultiplied;
}

// Adds an antialiased band of `width` device pixels along the segment from `from` to `to` (flat
// ends) to the mask's alpha, keeping the larger coverage where bands meet. Each pixel near the
// segment is covered by its distance to it; stroking 720 such lines through QPainter costs about
// five times as much.
void cutBand(QImage& mask, QPointF from, QPointF to, double width) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0) return;
    const QPointF along = d / length;
    const double half = width / 2;
    const bool steep = std::abs(d.y()) > std::abs(d.x());
    // Pixels within half + 1 of the line, column by column (or row by row when steep).
    const double reach = (half + 1) / std::max(steep ? std::abs(along.y()) : std::abs(along.x()), 1e-9);
    const double lo = std::min(steep ? from.y() : from.x(), steep ? to.y() : to.x()) - half - 1;
    const double hi = std::max(steep ? from.y() : from.x(), steep ? to.y() : to.x()) + half + 1;
    const int w = mask.width();
    const int h = mask.height();
    uchar* bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    const double slope = steep ? d.x() / d.y() : d.y() / d.x();
    const double start = steep ? from.y() : from.x();
    const double startMinor = steep ? from.x() : from.y();
    const int majorEnd = std::min(steep ? h - 1 : w - 1, int(hi));
    for (int major = std::max(0, int(std::floor(lo))); major <= majorEnd; ++major) {
        const double centreMinor = startMinor + (major + 0.5 - start) * slope;
        const int minorEnd = std::min(steep ? w - 1 : h - 1, int(std::floor(centreMinor + reach)));
        for (int minor = std::max(0, int(std::floor(centreMinor - reach))); minor <= minorEnd; ++minor) {
            const int x = steep ? minor : major;
            const int y = steep ? major : minor;
            const double px = x + 0.5 - from.x();
            const double py = y + 0.5 - from.y();
            const double s = px * along.x() + py * along.y();                 // along the band
            const double across = std::abs(px * along.y() - py * along.x());  // off its middle
            const double cover = std::clamp(half + 0.5 - across, 0.0, 1.0) * std::clamp(s + 0.5, 0.0, 1.0) *
                                 std::clamp(length - s + 0.5, 0.0, 1.0);
            const auto alpha = quint32(cover * 255 + 0.5);
            auto* pixel = reinterpret_cast<quint32*>(bits + y * stride) + x;
            // Black at this alpha is the same word in both premultiplied formats: alpha on top.
            if (alpha > (*pixel >> 24)) *pixel = alpha << 24;
        }
    }
}

// The rims of the used rings, stroked as circles: the same for every set of arcs of one size.
QImage rimMask(QSize device, QImage::Format format, const QTransform& transform, QPointF centre, double radius,
               unsigned usedRings) {
    QImage mask(device, format);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    painter.setPen(QPen(Qt::black, gapWidth));
    painter.setBrush(Qt::NoBrush);
    for (std::size_t ring = 0; ring < Explore::rings.size(); ++ring) {
        if (!(usedRings & (1u << ring))) continue;
        for (const double r : {Explore::rings[ring].inner, Explore::rings[ring].outer})
            painter.drawEllipse(centre, radius * r, radius * r);
    }
    return mask;
}

unsigned usedRingsOf(const std::vector<Explore::Segment>& segments) {
    unsigned used = 0;
    for (const auto& segment : segments)
        if (segment.ring >= 0 && std::size_t(segment.ring) < Explore::rings.size()) used |= 1u << segment.ring;
    return used;
}

// Every arc's outline is its ring's two rims and its two radial edges: the rims come from `rims`,
// each edge is cut once (an edge both rings share as one band across them).
void cutGaps(QImage& mask, const QImage& rims, const QTransform& transform, QPointF centre, double radius,
             const std::vector<Explore::Segment>& segments) {
    std::map<long long, std::pair<double, double>> edges;  // turn (in 1e-9) -> inner, outer radius
    for (const auto& segment : segments) {
        const auto ring = std::size_t(segment.ring);
        if (ring >= Explore::rings.size() || segment.end - segment.start > fullTurn) continue;
        const double inner = Explore::rings[ring].inner;
        const double outer = Explore::rings[ring].outer;
        for (const double at : {segment.start, segment.end}) {
            const long long key = std::llround(std::fmod(at, 1.0) * 1e9) % 1'000'000'000LL;
            const auto [it, added] = edges.try_emplace(key, inner, outer);
            if (!added) it->second = {std::min(it->second.first, inner), std::max(it->second.second, outer)};
        }
    }
    // Into the same buffer every time: a fresh one of this size costs its page faults again.
    if (mask.size() != rims.size() || mask.format() != rims.format()) mask = QImage(rims.size(), rims.format());
    std::memcpy(mask.bits(), rims.constBits(), std::size_t(rims.sizeInBytes()));
    // The bands are cut in device pixels: the transform is a scale and a shift.
    const double width = gapWidth * std::hypot(transform.m11(), transform.m12());
    for (const auto& [key, span] : edges) {
        const double turn = double(key) / 1e9;
        cutBand(mask, transform.map(onCircle(centre, radius * span.first, turn)),
                transform.map(onCircle(centre, radius * span.second, turn)), width);
    }
}
}  // namespace

void RingPicture::fillArc(QPainter& painter, std::size_t index, const QColor& fill) const {
    painter.setBrush(fill);
    painter.drawPolygon(outlines_[index], Qt::WindingFill);
}

void RingPicture::build(const QPainter& painter, QSizeF size, const std::vector<Explore::Segment>& segments,
                        const std::vector<QColor>& colors) {
    const QPaintDevice* device = painter.device();
    const QSize pixels(device->width(), device->height());
    if (pixels != device_ || painter.combinedTransform() != transform_ || size != size_) rims_ = QImage();
    device_ = pixels;
    transform_ = painter.combinedTransform();
    size_ = size;
    built_ = true;
    litFor_ = -1;
    const auto [centre, radius] = RingGeometry::frame(size);
    outlines_.clear();
    outlines_.reserve(segments.size());
    for (const auto& segment : segments) outlines_.push_back(outline(segment, centre, radius, transform_));

    const QImage::Format format = formatOf(device);
    const unsigned used = usedRingsOf(segments);
    if (rims_.isNull() || rims_.format() != format || rimsFor_ != used)
        rims_ = rimMask(device_, format, transform_, centre, radius, used);
    rimsFor_ = used;
    cutGaps(mask_, rims_, transform_, centre, radius, segments);
    if (plain_.size() != device_ || plain_.format() != format) plain_ = QImage(device_, format);
    plain_.fill(Qt::transparent);
    QPainter fills(&plain_);
    fills.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < segments.size(); ++i)
        fillArc(fills, i, i < colors.size() ? colors[i] : QColor(Qt::gray));
    // Erased with one destination-out blit: stroking the gaps straight in destination-out goes
    // through Qt's generic blend, some fifty times slower than source-over.
    fills.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    fills.drawImage(0, 0, mask_);
}

const QImage& RingPicture::hoveredPicture(const std::vector<Explore::Segment>& segments, int hovered) {
    if (litFor_ == hovered) return lit_;
    litFor_ = hovered;
    if (lit_.size() != plain_.size() || lit_.format() != plain_.format()) lit_ = QImage(plain_.size(), plain_.format());
    lit_.fill(Qt::transparent);
    QPainter p(&lit_);
    p.setOpacity(dimmed);
    p.drawImage(0, 0, plain_);
    p.setOpacity(1);
    // The lit arcs are copied back at full strength from the plain picture, gaps and all.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(plain_));
    const auto& lit = segments[std::size_t(hovered)];
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (RingGeometry::isLit(segments[i], lit)) p.drawPolygon(outlines_[i], Qt::WindingFill);
    return lit_;
}

void RingPicture::paint(QPainter& painter, QSizeF size, const std::vector<Explore::Segment>& segments,
                        const std::vector<QColor>& colors, int hovered, int focused, bool showsFocus,
                        const QColor& accent) {
    const auto [centre, radius] = RingGeometry::frame(size);
    if (radius <= 0 || segments.empty() || !painter.device()) return;
    const int n = int(segments.size());
    const QPaintDevice* device = painter.device();
    if (!built_ || outlines_.size() != segments.size() || size_ != size ||
        device_ != QSize(device->width(), device->height()) || transform_ != painter.combinedTransform())
        build(painter, size, segments, colors);

    const QImage& picture = hovered >= 0 && hovered < n ? hoveredPicture(segments, hovered) : plain_;
    // Put down pixel for pixel: a device of a higher pixel ratio keeps its scale through
    // resetTransform, and would spread the picture, made in device pixels, over as many units.
    painter.save();
    painter.resetTransform();
    if (const qreal ratio = device->devicePixelRatio(); ratio != 1) painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(0, 0, picture);
    painter.restore();
    if (showsFocus && focused >= 0 && focused < n) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent, focusWidth));
        painter.drawPath(RingGeometry::arc(segments[std::size_t(focused)], centre, radius));
        painter.restore();
    }
}

}  // namespace quillmoor
