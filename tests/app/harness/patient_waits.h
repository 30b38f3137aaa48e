// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Included before every app test's own code (tests/CMakeLists.txt). The app tests wait for the
// state they check, never for a time; on a busy machine (CI runs several test programs side by
// side, some under sanitizers) that state can take longer than Qt's default five seconds to come.
// A longer bound costs nothing while the state comes, and only slows a test that fails anyway.
//
// Every wait of the app tests has this one bound: the plain QTRY_* below, `waitFor`, and the
// fixtures' helpers built on it. A failed QTRY_* takes about three times the bound: Qt looks again
// for twice as long to say in its message whether the state came late.

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qtestsupport_core.h>
#include <QtTest/qtestcase.h>

#include <utility>

#include "test_support/patient_bound.h"

namespace quillmoor::testing {

using test::patientWaitMs;
using test::wholeAppWaitMs;

// Waits until `ready` holds, handling events meanwhile; false when it still does not after the bound.
template <typename Ready>
[[nodiscard]] bool waitFor(Ready&& ready) {
    return QTest::qWaitFor(std::forward<Ready>(ready), patientWaitMs);
}

// Like waitFor, with the bound of a whole program (test::wholeAppWaitMs): for the real app's start,
// window and quit.
template <typename Ready>
[[nodiscard]] bool waitForWholeApp(Ready&& ready) {
    return QTest::qWaitFor(std::forward<Ready>(ready), wholeAppWaitMs);
}

// Like waitFor, but looks again after each turn of the event loop, so the caller acts in the very
// turn the state came (before a call that turn posted runs).
template <typename Ready>
[[nodiscard]] bool waitTurnByTurn(Ready&& ready) {
    QDeadlineTimer deadline(patientWaitMs);
    while (!ready()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

}  // namespace quillmoor::testing

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, quillmoor::testing::patientWaitMs)
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, quillmoor::testing::patientWaitMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, quillmoor::testing::patientWaitMs)
