// SPDX-License-Identifier: GPL-3.0-or-later
// The ring chart: its palette, which arcs stay lit under a hover, what lies under a point, and
// the picture itself (gaps cut through, dimmed arcs, the focus ring drawn over the gaps).
#include "app/components/disk/ring_chart.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace quillmoor;
using Segment = Explore::Segment;

namespace {

Segment arc(int ring, double start, double end, std::optional<std::string> path,
            std::optional<std::string> parent = std::nullopt, int rank = 0) {
    return Segment{ring, start, end, std::move(path), std::move(parent), 1000, rank};
}

// A point of a 200 × 200 chart at `radius` (in units of the chart's radius) and `fraction` of a turn.
QPointF at(double radius, double fraction) {
    const double theta = 2 * std::numbers::pi * fraction - std::numbers::pi / 2;
    return {100 + 100 * radius * std::cos(theta), 100 + 100 * radius * std::sin(theta)};
}

// Two halves on ring 0; the first has one child covering it on ring 1.
const std::vector<Segment> halves{arc(0, 0, 0.5, "/h/a"), arc(0, 0.5, 1, "/h/b", std::nullopt, 1),
                                  arc(1, 0, 0.5, "/h/a/x", "/h/a")};
const std::vector<QColor> fills{QColor(0x4F8DF9), QColor(0xFF9F45), QColor(0x34C759)};

QImage render(const std::vector<Segment>& segments, int hovered = -1, int focused = -1, bool showsFocus = false) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RingGeometry::paint(painter, QSizeF(200, 200), segments, fills, hovered, focused, showsFocus, QColor(0xFF0000));
    painter.end();
    return image;
}

int alphaAt(const QImage& image, QPointF p) {
    return qAlpha(image.pixel(int(p.x()), int(p.y())));
}

}  // namespace

class RingChartTest : public QObject {
    Q_OBJECT

private slots:
    void palette_data() {
        QTest::addColumn<int>("hue");  // -1: none
        QTest::addColumn<int>("shade");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::newRow("orange darkened") << 1 << 1 << false << 0.86 << 0.5362 << 0.2327;
        QTest::newRow("orange lightened") << 1 << 2 << false << 1.0 << 0.6913 << 0.4019;
        QTest::newRow("orange lightened, damped in the dark") << 1 << 2 << true << 1.0 << 0.6642 << 0.3494;
        QTest::newRow("grey lightened in the dark") << -1 << 1 << true << 0.4292 << 0.4399 << 0.4647;
        QTest::newRow("indices wrap: hue 7 shade 9 is hue 1 shade 1") << 7 << 9 << false << 0.86 << 0.5362 << 0.2327;
        // Grey shade 4 is greys[1] (+0.16) over 0xB9BCC4.
        QTest::newRow("grey shade 4") << -1 << 4 << false << (185 / 255.0 + (1 - 185 / 255.0) * 0.16)
                                      << (188 / 255.0 + (1 - 188 / 255.0) * 0.16)
                                      << (196 / 255.0 + (1 - 196 / 255.0) * 0.16);
        // Shade 7 (+0.54) is damped to +0.324 in the dark; shade 6 (−0.32) is not.
        QTest::newRow("blue shade 7 dark")
            << 0 << 7 << true << (0x4F / 255.0 + (1 - 0x4F / 255.0) * 0.324)
            << (0x8D / 255.0 + (1 - 0x8D / 255.0) * 0.324) << (0xF9 / 255.0 + (1 - 0xF9 / 255.0) * 0.324);
        QTest::newRow("blue shade 6 dark")
            << 0 << 6 << true << 0x4F / 255.0 * 0.68 << 0x8D / 255.0 * 0.68 << 0xF9 / 255.0 * 0.68;
    }
    void palette() {
        QFETCH(int, hue);
        QFETCH(int, shade);
        QFETCH(bool, dark);
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        const QColor c = ExplorePalette::color(hue < 0 ? std::nullopt : std::optional(hue), shade, dark);
        QVERIFY2(std::abs(c.redF() - r) < 1e-3 && std::abs(c.greenF() - g) < 1e-3 && std::abs(c.blueF() - b) < 1e-3,
                 qPrintable(c.name()));
        QCOMPARE(c.alphaF(), 1.0f);
    }

    void aNegativeIndexWrapsInsteadOfFaulting() {
        QCOMPARE(ExplorePalette::color(-7, -1, false), ExplorePalette::color(5, 7, false));
        QCOMPARE(ExplorePalette::color(std::nullopt, -1, true), ExplorePalette::color(std::nullopt, 2, true));
    }

    void litUnderHover_data() {
        QTest::addColumn<int>("segment");
        QTest::addColumn<int>("hovered");
        QTest::addColumn<bool>("lit");
        QTest::newRow("itself") << 1 << 1 << true;
        QTest::newRow("ring-0 folder lights its children") << 3 << 0 << true;
        QTest::newRow("and its children's remainder") << 4 << 0 << true;
        QTest::newRow("but not a sibling") << 1 << 0 << false;
        QTest::newRow("ring-1 item lights its parent") << 0 << 3 << true;
        QTest::newRow("but not its sibling") << 4 << 3 << false;
        QTest::newRow("a remainder lights only itself") << 0 << 4 << false;
        QTest::newRow("the ring-0 remainder lights nothing else") << 1 << 2 << false;
    }
    void litUnderHover() {
        QFETCH(int, segment);
        QFETCH(int, hovered);
        QFETCH(bool, lit);
        const std::vector<Segment> s{arc(0, 0, 0.5, "/a"), arc(0, 0.5, 0.9, "/b"), arc(0, 0.9, 1, std::nullopt, {}, 2),
                                     arc(1, 0, 0.3, "/a/x", "/a"), arc(1, 0.3, 0.4, std::nullopt, "/a", 1)};
        QCOMPARE(RingGeometry::isLit(s[std::size_t(segment)], s[std::size_t(hovered)]), lit);
    }

    void whatLiesUnderAPoint_data() {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("index");  // -1 none, -2 the centre
        QTest::newRow("the hole") << 0.38 << 0.1 << -2;
        QTest::newRow("between hole and ring 0 counts as ring 0") << 0.40 << 0.1 << 0;
        QTest::newRow("ring 0's outer gap still ring 0") << 0.70 << 0.1 << 0;
        QTest::newRow("past the midpoint: ring 1") << 0.71 << 0.1 << 2;
        QTest::newRow("ring 1's rim") << 0.955 << 0.1 << 2;
        QTest::newRow("outside") << 0.97 << 0.1 << -1;
        QTest::newRow("ring 1 where nothing is") << 0.8 << 0.7 << -1;
        QTest::newRow("straight up is fraction 0") << 0.5 << 0.0 << 0;
        QTest::newRow("straight right is a quarter turn") << 0.5 << 0.25 << 0;
        QTest::newRow("a start belongs to its arc") << 0.5 << 0.5 << 1;
        QTest::newRow("just before the end") << 0.5 << 0.4999 << 0;
    }
    void whatLiesUnderAPoint() {
        QFETCH(double, radius);
        QFETCH(double, fraction);
        QFETCH(int, index);
        const auto hit = RingGeometry::hitAt(halves, at(radius, fraction), QSizeF(200, 200));
        const int got = !hit ? -1 : hit->kind == Explore::Hit::Kind::centre ? -2 : int(hit->index);
        QCOMPARE(got, index);
        QCOMPARE(RingGeometry::indexAt(halves, at(radius, fraction), QSizeF(200, 200)).value_or(-1),
                 std::max(index, -1));
    }

    void aWideItemKeepsItsChartSquareAndCentred() {
        // 400 × 200: the chart is 200 across, centred at (200, 100).
        QCOMPARE(RingGeometry::indexAt(halves, QPointF(200 + 50, 100), QSizeF(400, 200)).value_or(-1), 0);
        QVERIFY(!RingGeometry::indexAt(halves, QPointF(310, 100), QSizeF(400, 200)));
        QVERIFY(!RingGeometry::hitAt({}, QPointF(100, 100), QSizeF(0, 0)));
    }

    void gapsAreCutThroughAndTheFocusRingStays() {
        const QImage plain = render(halves);
        QCOMPARE(alphaAt(plain, at(0.55, 0.25)), 255);           // inside an arc
        QCOMPARE(alphaAt(plain, at(0.705, 0.25)), 0);            // between the rings
        QVERIFY(alphaAt(plain, QPointF(99.5, 100 + 55)) < 128);  // the seam at half a turn
        QCOMPARE(alphaAt(plain, at(0.80, 0.75)), 0);             // ring 1 where no arc is
        QCOMPARE(alphaAt(plain, at(0.20, 0.25)), 0);             // the hole

        // Hovering the ring-1 child: it and its parent stay, the other half dims to 42 %.
        const QImage hovered = render(halves, 2);
        QCOMPARE(alphaAt(hovered, at(0.55, 0.25)), 255);
        QVERIFY(std::abs(alphaAt(hovered, at(0.55, 0.75)) - 107) <= 2);
        QCOMPARE(render(halves, 7).pixel(at(0.55, 0.75).toPoint()), plain.pixel(at(0.55, 0.75).toPoint()));

        // The focus ring is stroked over the erased rim, so the rim shows the accent there.
        const QPoint rim = at(0.69, 0.25).toPoint();  // arc 0's outer edge
        const QImage focused = render(halves, -1, 0, true);
        QVERIFY(qAlpha(plain.pixel(rim)) < 160);
        QVERIFY(qAlpha(focused.pixel(rim)) > 200);
        QVERIFY(qRed(focused.pixel(rim)) > 200 && qGreen(focused.pixel(rim)) < 60);
        QCOMPARE(render(halves, -1, 0, false), plain);  // not shown without focus
        QCOMPARE(render(halves, -1, 9, true), plain);   // nor for an index outside the arcs
    }

    // The item keeps its picture between paints: what it puts down must be what a fresh paint
    // gives, whatever changed in between (a hover, its end, new arcs, a new size).
    void aKeptPictureNeverShowsAnOldState() {
        RingPicture kept;
        const auto paint = [&](const std::vector<Segment>& segments, int hovered, QSize size = {200, 200}) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            kept.paint(painter, QSizeF(size), segments, fills, hovered, 1, true, QColor(0xFF0000));
            painter.end();
            return image;
        };
        const auto fresh = [&](const std::vector<Segment>& segments, int hovered) {
            return render(segments, hovered, 1, true);
        };
        QCOMPARE(paint(halves, -1), fresh(halves, -1));
        QCOMPARE(paint(halves, 2), fresh(halves, 2));
        QCOMPARE(paint(halves, 0), fresh(halves, 0));
        QCOMPARE(paint(halves, -1), fresh(halves, -1));
        const std::vector<Segment> moved{arc(0, 0, 0.25, "/h/a"), arc(0, 0.25, 1, "/h/b", std::nullopt, 1),
                                         arc(1, 0, 0.25, "/h/a/x", "/h/a")};
        kept.invalidate();  // new arcs, as many as before
        QCOMPARE(paint(moved, 2), fresh(moved, 2));
        QCOMPARE(paint(moved, -1), fresh(moved, -1));
        const QImage larger = paint(moved, -1, {300, 300});
        QCOMPARE(larger.size(), QSize(300, 300));
        QCOMPARE(qAlpha(larger.pixel(150, int(150 + 150 * 0.55))), 255);  // the chart follows the size
        QCOMPARE(qAlpha(larger.pixel(150, int(150 + 150 * 0.705))), 0);
    }

    // On a screen of twice the density the item paints into twice the pixels, through the image's
    // device pixel ratio or a scale: the picture is made at that many pixels and put down one to
    // one (not made at item size and scaled up), and its gaps stay one item-unit width.
    void aDenseScreenGetsASharpPictureOfItsOwn_data() {
        QTest::addColumn<bool>("imageRatio");
        QTest::newRow("image at ratio 2") << true;
        QTest::newRow("painter scaled by 2") << false;
    }
    void aDenseScreenGetsASharpPictureOfItsOwn() {
        QFETCH(bool, imageRatio);
        RingPicture kept;
        const auto paint = [&](int hovered) {
            QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            if (imageRatio) image.setDevicePixelRatio(2);
            QPainter painter(&image);
            if (!imageRatio) painter.scale(2, 2);
            kept.paint(painter, QSizeF(200, 200), halves, fills, hovered, -1, false, QColor(0xFF0000));
            painter.end();
            image.setDevicePixelRatio(1);
            return image;
        };
        for (const int hovered : {-1, 2}) {
            const QImage image = paint(hovered);
            const auto alpha = [&](QPointF logical) { return alphaAt(image, logical * 2); };
            QCOMPARE(alpha(at(0.55, 0.25)), 255);            // inside an arc, on the right
            QCOMPARE(alpha(at(0.705, 0.25)), 0);             // between the rings
            QCOMPARE(alpha(at(0.20, 0.25)), 0);              // the hole
            QCOMPARE(alphaAt(image, QPointF(395, 395)), 0);  // outside the chart, in the corner
            // The seam at half a turn, x = 200 device pixels: 1.5 item units are 3 pixels, the two
            // middle ones cut through, the next ones half, then the arc at full strength. Scaled up
            // from a picture of 200 pixels, each side would be a pair of equal pixels.
            // Under the hover the left half (not lit) is dimmed.
            const int y = 310;
            const int left = hovered < 0 ? 255 : 107;
            QCOMPARE(qAlpha(image.pixel(199, y)), 0);
            QCOMPARE(qAlpha(image.pixel(200, y)), 0);
            QVERIFY(std::abs(qAlpha(image.pixel(198, y)) - left / 2) <= 40);
            QVERIFY(std::abs(qAlpha(image.pixel(201, y)) - 255 / 2) <= 40);
            QVERIFY(std::abs(qAlpha(image.pixel(197, y)) - left) <= 2);
            QCOMPARE(qAlpha(image.pixel(202, y)), 255);
        }
        // Hit testing stays in item units whatever the density.
        QCOMPARE(RingGeometry::indexAt(halves, at(0.55, 0.25), QSizeF(200, 200)).value_or(-1), 0);
    }

    void aFullTurnIsASeamlessAnnulus() {
        const QImage ring = render({arc(0, 0, 1, "/h/all")});
        for (double f : {0.0, 0.125, 0.5, 0.999}) QCOMPARE(alphaAt(ring, at(0.55, f)), 255);
        QCOMPARE(alphaAt(ring, at(0.30, 0.5)), 0);
        const QImage empty = render({});
        QCOMPARE(empty.pixel(100, 100), 0u);
        QCOMPARE(empty.pixel(at(0.55, 0.1).toPoint()), 0u);
    }
};

QTEST_MAIN(RingChartTest)
#include "ring_chart_test.moc"
