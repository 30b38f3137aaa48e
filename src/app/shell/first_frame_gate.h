// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the session's creation waits on at launch: the main window's first frame, so that the window
// is drawn at once and the screen for the session a moment later. Opens once, at the window's first
// swapped frame, at once when the window is not showing, and in any case after a bound, so that a
// window that never draws holds nothing back.
//
// Thread: a QObject of the GUI thread (the frame's signal comes from the render thread, queued).

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace quillmoor {

class FirstFrameGate : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds bound{1000};

    explicit FirstFrameGate(QObject* parent = nullptr);

    void watch(QQuickWindow* window);
    bool isOpen() const { return open_; }
    // Resolves once the gate is open.
    QCoro::Task<void> opened();

signals:
    void opening();

private:
    void open();

    QPointer<QQuickWindow> window_;
    QTimer bound_;
    bool open_ = false;
};

}  // namespace quillmoor
