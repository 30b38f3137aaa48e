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
    const double side = std::min(box.width(), box.height());
    const double pen = std::max(1.0, side / 10);
    const QRectF circle(box.center().x() - side / 2 + pen / 2, box.center().y() - side / 2 + pen / 2, side - pen,
                        side - pen);
    painter.setPen(QPen(ink, pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    QPainterPath quadrant;
    quadrant.moveTo(circle.center());
    quadrant.arcTo(circle, 90, -90);  // from twelve o'clock to three, clockwise
    quadrant.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(quadrant);
}

}  // namespace

QImage trayIconImage(const QString& digits, int size, const QColor& ink) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (digits.isEmpty()) {
        paintGlyph(painter, QRectF(0, 0, size, size), ink);
        return image;
    }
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

void TrayItem::update() {
    const bool on = menuBarEffective(mode(), host_.available());
    if (on && !icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        icon_->setContextMenu(menu_.get());
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit popoverRequested(QCursor::pos());
        });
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
    icon_->setToolTip(now.accessibleName);
    if (now.iconDigits == drawnDigits_) return;
    drawnDigits_ = now.iconDigits;
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (const int size : {22, 32, 64}) icon.addPixmap(QPixmap::fromImage(trayIconImage(now.iconDigits, size, ink)));
    icon_->setIcon(icon);
}

}  // namespace quillmoor
