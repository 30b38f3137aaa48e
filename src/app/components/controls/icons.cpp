// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/controls/icons.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>

#include "support/log.h"

namespace quillmoor {

namespace {

// Must itself exist among the resources: without it renderIcon has no text to draw and returns a
// null image for unknown names.
constexpr auto fallbackIcon = "app.dashed";

QString resourcePath(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// Loaded SVG texts, shared by every thread that draws.
QByteArray svgText(const QString& name) {
    static QMutex mutex;
    static QHash<QString, QByteArray> cache;
    const QMutexLocker lock(&mutex);
    // The lock is held through the file read below, so two threads asking for the same new icon
    // load it once.
    if (const auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    QByteArray text;
    if (QFile file(resourcePath(name)); file.open(QIODevice::ReadOnly)) text = file.readAll();
    // A missing file is cached too, as an empty text. That spares later lookups, and renderIcon
    // takes the empty text as the sign of an unknown name.
    cache.insert(name, text);
    return text;
}

void noteUnknown(const QString& name) {
    static QMutex mutex;
    static QSet<QString> seen;
    const QMutexLocker lock(&mutex);
    // Painting repeats, so each unknown name is logged only the first time.
    if (seen.contains(name)) return;
    seen.insert(name);
    qCInfo(logApp) << "no icon named" << name << "- drawing the generic one";
}

}  // namespace

QStringList iconNames() {
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        names << file.chopped(4);
    names.sort();
    return names;
}

bool hasIcon(const QString& name) {
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

// Returns a null image for an empty name, a size of zero or less, or an SVG that cannot be parsed;
// callers must check for it.
QImage renderIcon(const QString& name, const QColor& color, int pixels) {
    if (name.isEmpty() || pixels <= 0) return {};
    QByteArray text = svgText(name);
    if (text.isEmpty()) {
        noteUnknown(name);
        text = svgText(QString::fromLatin1(fallbackIcon));
    }
    QSvgRenderer renderer(text);
    if (!renderer.isValid()) return {};
    QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show through wherever the icon draws
    // nothing.
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Black is ink and white a hole: the ink's coverage is the alpha less the lightness.
    QImage tinted(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    const QRgb ink = color.rgba();
    const int alpha = qAlpha(ink);
    for (int y = 0; y < pixels; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pixels; ++x) {
            // Green stands in for lightness, as the drawing has only greys, and both values are
            // premultiplied. Opaque black gives 255 - 0 = 255, opaque white 255 - 255 = 0, and a
            // half-covered black edge 128 - 0 = 128. The colour's own alpha then scales this: 255
            // at alpha 128 becomes 128.
            const int coverage = std::max(0, qAlpha(in[x]) - qGreen(in[x])) * alpha / 255;
            out[x] = qPremultiply(qRgba(qRed(ink), qGreen(ink), qBlue(ink), coverage));
        }
    }
    return tinted;
}

IconItem::IconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    setAntialiasing(true);
    // Repaint at the new pixel density when the window moves to another screen.
    connect(this, &QQuickItem::windowChanged, this, [this] { update(); });
}

void IconItem::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    update();
    emit nameChanged();
}

void IconItem::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void IconItem::setSize(qreal size) {
    if (qFuzzyCompare(size, size_)) return;
    size_ = size;
    setImplicitSize(size_, size_);
    update();
    emit sizeChanged();
}

void IconItem::paint(QPainter* painter) {
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rendered in device pixels and drawn into a target in item units: a side of 16 at ratio 1.5
    // gives a 24 pixel image, which stays sharp.
    const QImage image = renderIcon(name_, color_, int(std::lround(side * ratio)));
    if (image.isNull()) return;
    // The icon stays square and centred: in a 30 by 20 item the side is 20 and the target starts
    // at x 5, y 0.
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

}  // namespace quillmoor
