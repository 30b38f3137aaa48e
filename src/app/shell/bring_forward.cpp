// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/bring_forward.h"

#include <QWindow>

namespace quillmoor {

// Clears only the minimised bit before showing, so a window that was also maximised comes back
// maximised, not normal-sized.
void bringForward(QWindow& window) {
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
}

}  // namespace quillmoor
