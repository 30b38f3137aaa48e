// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The popover's window: frameless, a tool window that stays on top, placed by the cursor on X11
// (where the click on the tray icon was) and at the top-right of the screen elsewhere. Esc, a
// click elsewhere (the window losing focus) or the model's dismiss request hide it.
//
// Thread: GUI thread.

#include <QQuickView>

namespace quillmoor {

class AppContext;
class PopoverModel;

// Where a `size` window goes for a click at `near` on a screen whose free area is `available`:
// on X11 centred under the point (above it in the lower half), else at the top-right corner;
// always inside the free area, 8 pixels from its edges.
QPoint popoverPosition(QPoint near, QSize size, QRect available, bool x11);

class PopoverWindow : public QQuickView {
    Q_OBJECT
public:
    PopoverWindow(AppContext& context, PopoverModel& model, QWindow* parent = nullptr);

    // Shows it (or hides it when shown: a second click on the icon closes it). Placed for its
    // size with fresh figures, and placed again whenever its content changes its size while shown,
    // so it never hangs off the screen.
    void toggle(QPoint near);
    // By the cursor (X11's way, the default there) or at the screen's top-right corner.
    void setPlacedByCursor(bool byCursor) { byCursor_ = byCursor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    PopoverModel& model_;
    QPoint near_;
    bool byCursor_;
};

}  // namespace quillmoor
