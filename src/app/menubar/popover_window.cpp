// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menubar/popover_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QScreen>
#include <algorithm>

#include "app/app_context.h"
#include "app/menubar/popover_model.h"
#include "support/log.h"

namespace quillmoor {

// Places the tray popover, shows or hides it, and loads its QML. On X11 it opens beside the given
// point, above it in the lower half of the screen and below it otherwise; elsewhere it takes the
// top right corner, and both results are clamped to the available area. The toggle function
// positions the window and tells the model before showing it. Escape, a dismiss request from the
// model and loss of activation each hide the window, which stays loaded for the next toggle.
QPoint popoverPosition(QPoint near, QSize size, QRect available, bool x11) {
    constexpr int margin = 8;
    QPoint at;
    if (x11) {
        const bool lowerHalf = near.y() > available.center().y();
        // On a 1920 by 1080 area, a 300 by 400 popover near (1900, 10) starts at (1750, 18); the
        // clamp then moves x to 1611.
        at = {near.x() - size.width() / 2, lowerHalf ? near.y() - size.height() - margin : near.y() + margin};
    } else {
        at = {available.right() - size.width() - margin, available.top() + margin};
    }
    // For a popover larger than the area the upper limit would fall below the lower one, which
    // std::clamp does not allow; max pins it to the top left margin instead.
    const int maxX = std::max(available.left() + margin, available.right() - size.width() - margin);
    const int maxY = std::max(available.top() + margin, available.bottom() - size.height() - margin);
    return {std::clamp(at.x(), available.left() + margin, maxX), std::clamp(at.y(), available.top() + margin, maxY)};
}

PopoverWindow::PopoverWindow(AppContext& context, PopoverModel& model, QWindow* parent)
    : QQuickView(parent), model_(model) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Quillmoor"));
    setResizeMode(QQuickView::SizeViewToRootObject);
    // The context and the initial properties must be in place before setSource, which creates the
    // root object.
    context.install(*engine());
    setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    setSource(QUrl(QStringLiteral("qrc:/qml/Quillmoor/menubar/MenuBarPopover.qml")));
    if (status() != QQuickView::Ready) qCCritical(logApp) << "the popover did not load:" << errors();
    connect(&model, &PopoverModel::dismissRequested, this, &QWindow::hide);
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive() && isVisible()) hide();
    });
}

void PopoverWindow::toggle(QPoint near) {
    if (isVisible()) {
        hide();
        return;
    }
    QScreen* screen = QGuiApplication::screenAt(near);
    // screenAt gives null for a point on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        setPosition(popoverPosition(near, size(), screen->availableGeometry(), x11));
    }
    model_.opened();
    show();
    raise();
    // Activation brings the keyboard focus that Escape needs, and hiding on deactivation can only
    // follow once the window has been active.
    requestActivate();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QQuickView::keyPressEvent(event);
}

}  // namespace quillmoor
