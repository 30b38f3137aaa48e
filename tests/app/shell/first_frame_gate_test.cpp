// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/first_frame_gate.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "settled.h"

using namespace quillmoor;

namespace {

// Counts how often the gate let its waiter through: a waiter resumed twice is a use after free.
QCoro::Task<void> passThrough(FirstFrameGate& gate, int& passed) {
    auto opening = gate.opened();
    co_await opening;
    ++passed;
}

}  // namespace

class FirstFrameGateTest : public QObject {
    Q_OBJECT

private slots:
    // A window that is not showing holds nothing back; a showing one opens the gate at its first
    // frame, once however many frames follow.
    void opensAtTheFirstFrameOrAtOnceWhenNothingShows() {
        QQuickWindow hidden;
        FirstFrameGate atOnce;
        atOnce.watch(&hidden);
        int passed = 0;
        passThrough(atOnce, passed);
        QCOMPARE(passed, 1);

        QQuickWindow window;
        window.resize(64, 64);
        FirstFrameGate gate;
        gate.watch(&window);
        window.show();
        passed = 0;
        passThrough(gate, passed);
        QCOMPARE(passed, 0);
        // The waiter resumes from the event loop after the gate opens, not within open() itself.
        QTRY_COMPARE(passed, 1);
        QVERIFY(gate.isOpen());
        // Another frame lets nothing through again: a second resumption would be posted by then.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        QTRY_VERIFY(swapped.count() > 0);
        QVERIFY(testing::postedCallsHandled());
        QCOMPARE(passed, 1);
        passThrough(gate, passed);  // already open: through at once
        QCOMPARE(passed, 2);
    }

    // A window that never draws opens the gate after the bound.
    void opensAfterTheBoundWithoutAFrame() {
        QQuickWindow window;
        FirstFrameGate gate;
        gate.watch(&window);
        window.setVisible(true);
        QObject::disconnect(&window, nullptr, &gate, nullptr);  // its frames no longer reach the gate
        int passed = 0;
        QElapsedTimer waited;
        waited.start();
        passThrough(gate, passed);
        QTRY_COMPARE(passed, 1);
        // Not before the bound (a coarse timer may fire a little early), however late the machine.
        QVERIFY(waited.elapsed() >= FirstFrameGate::bound.count() * 9 / 10);
    }
};

QTEST_MAIN(FirstFrameGateTest)
#include "first_frame_gate_test.moc"
