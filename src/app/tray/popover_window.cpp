// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/popover_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>

#include "app/app_context.h"
#include "app/tray/popover_model.h"
#include "support/log.h"

namespace quillmoor {

// For a click at (1900, 10), a 300 by 400 window and a free area of 1920 by 1080 at the origin,
// X11 placement starts at (1750, 18). QRect::right() is 1919, so maxX is 1611 and the result is
// (1611, 18).
QPoint popoverPosition(QPoint near, QSize size, QRect available, bool x11) {
    constexpr int margin = 8;
    QPoint at;
    if (x11) {
        const bool lowerHalf = near.y() > available.center().y();
        at = {near.x() - size.width() / 2, lowerHalf ? near.y() - size.height() - margin : near.y() + margin};
    } else {
        at = {available.right() - size.width() - margin, available.top() + margin};
    }
    // std::clamp needs its upper bound to be no less than its lower one. For a window larger than
    // the free area the max() makes both equal, which pins it to the left or top margin.
    const int maxX = std::max(available.left() + margin, available.right() - size.width() - margin);
    const int maxY = std::max(available.top() + margin, available.bottom() - size.height() - margin);
    return {std::clamp(at.x(), available.left() + margin, maxX), std::clamp(at.y(), available.top() + margin, maxY)};
}

PopoverWindow::PopoverWindow(AppContext& context, PopoverModel& model, QWindow* parent)
    : QQuickView(parent), model_(model), byCursor_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Quillmoor"));
    setResizeMode(QQuickView::SizeViewToRootObject);
    // The engine setup and the initial properties must both come before setSource(), which creates
    // the root object that uses them.
    context.install(*engine());
    setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    setSource(QUrl(QStringLiteral("qrc:/qml/Quillmoor/tray/MenuBarPopover.qml")));
    // A failed load is only logged and the window object lives on, which is why toggle() checks
    // rootObject() before using it.
    if (status() != QQuickView::Ready) qCCritical(logApp) << "the popover did not load:" << errors();
    connect(&model, &PopoverModel::dismissRequested, this, &QWindow::hide);
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive() && isVisible()) hide();
    });
    // The first showing lays the content out only after it is placed, and fresh figures can add a
    // row: a size known late moves it back inside the screen.
    connect(this, &QWindow::heightChanged, this, [this] {
        if (isVisible()) place();
    });
    connect(this, &QWindow::widthChanged, this, [this] {
        if (isVisible()) place();
    });
}

void PopoverWindow::place() {
    // screenAt() returns null for a point outside every screen, so the primary one stands in; with
    // no screen at all the position stays as it was.
    QScreen* screen = QGuiApplication::screenAt(near_);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    setPosition(popoverPosition(near_, size(), screen->availableGeometry(), byCursor_));
}

void PopoverWindow::toggle(QPoint near) {
    if (isVisible()) {
        hide();
        return;
    }
    near_ = near;
    // Fresh figures first, so the size it is placed for is the size it shows.
    model_.opened();
    // Resized before place(), which reads size(). A root item that has no size yet still gives a
    // window of at least 1 by 1.
    if (auto* root = rootObject()) resize(root->size().toSize().expandedTo(QSize(1, 1)));
    place();
    show();
    raise();
    // The window needs focus for Esc to reach it, and it must have been active for a click
    // elsewhere to deactivate and hide it.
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
