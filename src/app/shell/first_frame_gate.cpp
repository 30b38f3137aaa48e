// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/first_frame_gate.h"

#include <qcoro/qcorosignal.h>

namespace quillmoor {

FirstFrameGate::FirstFrameGate(QObject* parent) : QObject(parent) {
    bound_.setSingleShot(true);
    bound_.setInterval(bound);
    connect(&bound_, &QTimer::timeout, this, &FirstFrameGate::open);
}

void FirstFrameGate::watch(QQuickWindow* window) {
    window_ = window;
    // Queued to this thread, and once: the signal may come again before the first call runs.
    connect(window, &QQuickWindow::frameSwapped, this, &FirstFrameGate::open,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

QCoro::Task<void> FirstFrameGate::opened() {
    if (open_) co_return;
    if (!window_ || !window_->isVisible()) {
        open();
        co_return;
    }
    if (!bound_.isActive()) bound_.start();
    QPointer<FirstFrameGate> self(this);
    co_await qCoro(this, &FirstFrameGate::opening);
    (void)self;
}

void FirstFrameGate::open() {
    if (open_) return;
    open_ = true;
    bound_.stop();
    emit opening();
}

}  // namespace quillmoor
