// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ring chart's picture, worked out once per set of arcs, colours and size and kept between
// paints: every arc's outline as a polygon in device pixels and the chart with every arc at full
// strength and its gaps cut through (the rims' gaps are kept per size, as every set of arcs shares
// them). A paint with nothing changed is one blit.
//
// Arcs are filled without antialiasing: every edge of every arc lies under a gap of the mask (the
// rims, and each radial edge), and the mask is antialiased, so the stairs of an aliased fill are
// erased with the gap and the edges seen are the mask's.
//
// A hover repaints from the cache: the full-strength picture put down at the dimmed opacity, the
// lit arcs filled over it at full strength and the gaps erased again. The focus ring is stroked on
// top of whatever was put down, so it is never erased.
//
// Thread: the thread that paints (the GUI thread, or the render thread that blocks it).

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QSizeF>
#include <QTransform>
#include <vector>

#include "core/storage/explore.h"

class QPainter;

namespace quillmoor {

class RingPicture {
public:
    // The arcs or their colours changed: the next paint works everything out again.
    void invalidate() { built_ = false; }

    // Paints the chart over `size` (item units) with the painter's transform. `colors` is parallel
    // to `segments`; `hovered` dims every arc it does not light (-1: none).
    void paint(QPainter& painter, QSizeF size, const std::vector<Explore::Segment>& segments,
               const std::vector<QColor>& colors, int hovered, int focused, bool showsFocus, const QColor& accent);

private:
    void build(const QPainter& painter, QSizeF size, const std::vector<Explore::Segment>& segments,
               const std::vector<QColor>& colors);
    void fillArc(QPainter& painter, std::size_t index, const QColor& fill) const;
    const QImage& hoveredPicture(const std::vector<Explore::Segment>& segments, int hovered);

    bool built_ = false;
    QSize device_;
    QTransform transform_;
    QSizeF size_;
    std::vector<QPolygonF> outlines_;  // device pixels; a full turn is one polygon round the hole
    QImage rims_;                      // the rims' gaps, kept while the size and rings stay
    unsigned rimsFor_ = 0;             // the rings `rims_` holds, one bit each
    QImage mask_;                      // every gap, as last cut (a buffer kept for the next arcs)
    QImage plain_;                     // every arc at full strength, gaps cut through
    QImage lit_;                       // the picture under the last hover
    int litFor_ = -1;                  // the arc `lit_` was made for; -1 none yet
};

}  // namespace quillmoor
