// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two-ring chart of a folder: precomputed arcs (Explore::layout) drawn as one painted item.
// It holds no state of its own beyond what it is given: the arcs with their colours, the hovered
// and focused indices; the pointer comes back out as signals, already hit-tested.
//
// Drawing (RingPicture, kept between paints): every arc filled, then the gaps erased: the rims and
// radial edges of every arc stroked 1.5 px into a mask that is erased with destination-out, which
// leaves transparent gaps between arcs, between the rings and along both rims. While an arc is
// hovered, the arcs it does not light are dimmed to 42 %. The focus ring (2.5 px, accent) goes on
// top afterwards, so it is never erased.
//
// Assistive technology reads `RingSegments::items` (label, size, button) through the QML wrapper
// `RingMap.qml`'s "Disk map" group, one element per arc.
//
// Thread: GUI thread (paint() runs while the GUI thread is blocked).

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QQuickPaintedItem>
#include <optional>
#include <vector>

#include "app/components/disk/ring_picture.h"
#include "app/components/lists/keyed_list_model.h"
#include "core/storage/explore.h"

namespace quillmoor {

// The palette of the chart: six hues stepped through eight shades, and a grey for what has no hue.
namespace ExplorePalette {
// How many shades of a hue there are before they repeat.
inline constexpr int shadeCount = 8;
// `hue` none picks the grey (base 0xB9BCC4, dark 0x5E6168) with greys[shade mod 3]; otherwise
// hues[hue mod 6] with shades[shade mod 8]. In the dark appearance lightening is damped to 60 %.
// Negative indices wrap (floorMod) rather than fault.
QColor color(std::optional<int> hue, int shade, bool dark);
}  // namespace ExplorePalette

namespace RingGeometry {
// The chart's square inside an item of `size`: centre and radius (half the shorter side).
struct Frame {
    QPointF centre;
    double radius = 0;
};
Frame frame(QSizeF size);
// The outline of one arc: an annulus of two full circles (fill even-odd) when the arc is a full
// turn, otherwise outer arc clockwise, inner arc back, closed.
QPainterPath arc(const Explore::Segment& segment, QPointF centre, double radius);
// Whether `segment` stays at full strength while `hovered` is hovered: itself; a ring-0 folder's
// ring-1 children; a ring-1 item's ring-0 parent. A hovered remainder lights only itself.
bool isLit(const Explore::Segment& segment, const Explore::Segment& hovered);
// The hit under `point` in an item of `size`.
std::optional<Explore::Hit> hitAt(const std::vector<Explore::Segment>& segments, QPointF point, QSizeF size);
// The index of the arc under `point`; none over the hole, a gap or outside the rings.
std::optional<int> indexAt(const std::vector<Explore::Segment>& segments, QPointF point, QSizeF size);
// Paints the chart into `painter` over `size` from nothing cached (RingChart keeps its RingPicture).
void paint(QPainter& painter, QSizeF size, const std::vector<Explore::Segment>& segments,
           const std::vector<QColor>& colors, int hovered, int focused, bool showsFocus, const QColor& accent,
           qreal devicePixelRatio = 1.0);
}  // namespace RingGeometry

// The arcs one chart shows, with their colours and what assistive technology reads of them.
class RingSegments : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Arcs come from view models")
    // Roles: label, value (the size), button (a named arc), index.
    Q_PROPERTY(quillmoor::KeyedListModel* items READ items CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit RingSegments(QObject* parent = nullptr);

    // `labels` and `colors` are parallel to `segments`.
    void set(std::vector<Explore::Segment> segments, std::vector<QColor> colors, const std::vector<QString>& labels);
    const std::vector<Explore::Segment>& segments() const { return segments_; }
    const std::vector<QColor>& colors() const { return colors_; }
    int count() const { return int(segments_.size()); }
    KeyedListModel* items() { return &items_; }

signals:
    void changed();

private:
    std::vector<Explore::Segment> segments_;
    std::vector<QColor> colors_;
    KeyedListModel items_;
};

class RingChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::RingSegments* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)  // -1: none
    Q_PROPERTY(int focused READ focused WRITE setFocused NOTIFY focusedChanged)  // -1: none
    Q_PROPERTY(bool showsFocus READ showsFocus WRITE setShowsFocus NOTIFY showsFocusChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    // The pointer rests on the hole, by the hit test a click there goes by (for the hole's help).
    Q_PROPERTY(bool centreHovered READ centreHovered NOTIFY centreHoveredChanged)
    // Where the inner ring begins, as a fraction of the chart's radius (half its shorter side): the
    // hole's texts keep inside it.
    Q_PROPERTY(qreal innerRadius READ innerRadius CONSTANT)

public:
    explicit RingChart(QQuickItem* parent = nullptr);

    RingSegments* source() const { return source_; }
    void setSource(RingSegments* source);
    int hovered() const { return hovered_; }
    void setHovered(int index);
    int focused() const { return focused_; }
    void setFocused(int index);
    bool showsFocus() const { return showsFocus_; }
    void setShowsFocus(bool shows);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& accent);
    bool centreHovered() const { return centreHovered_; }
    static qreal innerRadius() { return Explore::rings[0].inner; }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void hoveredChanged();
    void focusedChanged();
    void showsFocusChanged();
    void accentChanged();
    void centreHoveredChanged();
    // The pointer moved onto arc `index`, or off every arc (-1); the owner decides what is hovered.
    void pointed(int index);
    // A click ended on the hole (`centre` true) or on arc `index`; clicks on nothing are not told.
    void tapped(bool centre, int index);

protected:
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool insideCircle(QPointF point) const;
    // What lies under `point`: the one hit test of hover and click.
    std::optional<Explore::Hit> hitUnder(QPointF point) const;
    void point(std::optional<Explore::Hit> hit);

    QPointer<RingSegments> source_;
    QMetaObject::Connection sourceConnection_;
    int hovered_ = -1;
    int focused_ = -1;
    bool showsFocus_ = false;
    QColor accent_{0x35, 0x84, 0xE4};
    int lastPointed_ = -2;  // nothing told yet
    bool centreHovered_ = false;
    bool pressed_ = false;
    RingPicture picture_;  // dropped with every new set of arcs
};

}  // namespace quillmoor
