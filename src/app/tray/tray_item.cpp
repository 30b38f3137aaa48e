// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/tray_item.h"

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>

#include "support/log.h"

namespace quillmoor {

namespace {

// ◔ drawn, not typed: tray icons have no text style of their own, and fonts differ in the glyph.
void paintGlyph(QPainter& painter, const QRectF& box, const QColor& ink) {
    // Fits the largest centred square into the box and insets the circle by half the pen, so the
    // stroke stays inside. A side of 22 gives a pen of 2.2 and a circle 19.8 across, starting 1.1
    // in.
    const double side = std::min(box.width(), box.height());
    const double pen = std::max(1.0, side / 10);
    const QRectF circle(box.center().x() - side / 2 + pen / 2, box.center().y() - side / 2 + pen / 2, side - pen,
                        side - pen);
    painter.setPen(QPen(ink, pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    QPainterPath quadrant;
    // arcTo() joins the current point to the start of the arc with a line, so starting at the
    // centre makes a closed pie slice.
    quadrant.moveTo(circle.center());
    quadrant.arcTo(circle, 90, -90);  // from twelve o'clock to three, clockwise
    quadrant.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(quadrant);
}

QImage inkedIcon(const QString& digits, int size, const QColor& ink) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (digits.isEmpty()) {
        paintGlyph(painter, QRectF(0, 0, size, size), ink);
        return image;
    }
    // With digits the glyph shrinks into the top half. At size 32 it is 16 pixels across, the font
    // is 13 pixels high and the text box starts at 16.64.
    paintGlyph(painter, QRectF(0, 0, size, size * 0.5), ink);
    QFont font;
    font.setBold(true);
    font.setPixelSize(int(size * 0.42));
    font.setStretch(QFont::Condensed);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, size * 0.52, size, size * 0.48), Qt::AlignCenter, digits);
    return image;
}

// The inked shape widened by `radius` pixels and filled with `halo`.
QImage haloOf(const QImage& inked, int radius, const QColor& halo) {
    // Each output pixel takes the highest alpha found within the radius, which grows the shape and
    // keeps its soft edges. The work rises with the square of the radius: size 64 with radius 4
    // tests 81 neighbours for each of 4096 pixels.
    const int w = inked.width();
    const int h = inked.height();
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int cover = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    // Adding radius to the squared limit rounds out the small disc: at radius 1
                    // the limit is 2, so diagonal neighbours count; at radius 2 it is 6, so (2, 1)
                    // counts and (2, 2) does not. Neighbours outside the image are skipped, since
                    // pixel() needs valid coordinates.
                    if (dx * dx + dy * dy > radius * radius + radius || sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    cover = std::max(cover, qAlpha(inked.pixel(sx, sy)));
                }
            }
            // Scales the halo's own alpha by the cover: with a halo alpha of 210, full cover gives
            // 210 and a cover of 128 gives 105.
            out.setPixel(x, y, qRgba(halo.red(), halo.green(), halo.blue(), cover * halo.alpha() / 255));
        }
    }
    return out;
}

}  // namespace

QImage trayIconImage(const QString& digits, int size, const QColor& ink) {
    const QImage inked = inkedIcon(digits, size, ink);
    // A rim of the opposite lightness round every stroke: the panel's colour is not the app's to
    // know, and light ink on a light panel (or dark on dark) would otherwise vanish.
    const QColor halo = ink.lightnessF() > 0.5 ? QColor(0, 0, 0, 210) : QColor(255, 255, 255, 210);
    // The rim is 1 pixel wide at size 22, 2 at 32 and 4 at 64. The ink is painted over it
    // afterwards, so the strokes keep their colour.
    QImage image = haloOf(inked, std::max(1, size / 16), halo).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.drawImage(0, 0, inked);
    return image;
}

TrayItem::TrayItem(platform::UserDefaults& defaults, platform::TrayHostSource& host, FreeSpace& freeSpace,
                   QObject* parent)
    : QObject(parent), defaults_(defaults), host_(host), freeSpace_(freeSpace), menu_(std::make_unique<QMenu>()) {
    connect(menu_->addAction(QStringLiteral("Open Quillmoor")), &QAction::triggered, this, &TrayItem::openRequested);
    connect(menu_->addAction(QStringLiteral("Scan Now")), &QAction::triggered, this, &TrayItem::scanRequested);
    connect(menu_->addAction(QStringLiteral("Settings…")), &QAction::triggered, this, &TrayItem::settingsRequested);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Quit Quillmoor")), &QAction::triggered, this, &TrayItem::quitRequested);

    connect(&defaults_, &platform::UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(menuBarModeKey)) update();
    });
    connect(&host_, &platform::TrayHostSource::changed, this, &TrayItem::update);
    // Goes to redraw(), not update(): a new measurement changes what the icon shows, not whether
    // there should be one.
    connect(&freeSpace_, &FreeSpace::diskChanged, this, &TrayItem::redraw);
    update();
}

TrayItem::~TrayItem() = default;

MenuBarMode TrayItem::mode() const {
    return currentMenuBarMode(defaults_);
}

MenuBarLabel TrayItem::label() const {
    return menuBarLabel(mode(), freeSpace_.disk());
}

// Brings the icon in line with the mode and the tray host: creates it, removes it, or redraws the
// one that stays. The signal goes out only when the outcome flips, so repeated calls are harmless.
void TrayItem::update() {
    const bool on = menuBarEffective(mode(), host_.available());
    if (on && !icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        // The tray icon does not take ownership of the menu, so menu_ outlives each icon and
        // serves the next one.
        icon_->setContextMenu(menu_.get());
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as the right click that opens the context menu, must not open
            // the popover too.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit popoverRequested(QCursor::pos());
        });
        // No label has a newline as its digits, so the redraw() below cannot match and return
        // early. Without this a new icon would stay blank when its digits are empty or equal those
        // drawn on the previous icon.
        drawnDigits_ = QStringLiteral("\n");
        redraw();
        icon_->show();
    } else if (!on && icon_) {
        icon_->hide();
        icon_.reset();
    } else {
        redraw();
    }
    if (on != effective_) {
        effective_ = on;
        qCInfo(logApp) << "tray item" << (on ? "shown" : "hidden");
        emit effectiveChanged(on);
    }
}

void TrayItem::redraw() {
    if (!icon_) return;
    const MenuBarLabel now = label();
    // Set before the early return because the tooltip is finer than the icon: going from 12.3 GB
    // to 12.4 GB changes the tooltip while the digits stay "12G".
    icon_->setToolTip(now.accessibleName);
    if (now.iconDigits == drawnDigits_) return;
    drawnDigits_ = now.iconDigits;
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    // Each size is painted on its own, so the rim and digits suit it and the tray has less scaling
    // to do.
    for (const int size : {22, 32, 64}) icon.addPixmap(QPixmap::fromImage(trayIconImage(now.iconDigits, size, ink)));
    icon_->setIcon(icon);
}

}  // namespace quillmoor
