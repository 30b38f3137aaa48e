// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Included before every app test's own code (tests/CMakeLists.txt). The app tests wait for the
// state they check, never for a time; on a busy machine (CI runs several test programs side by
// side, some under sanitizers) that state can take longer than Qt's default five seconds to come.
// A longer bound costs nothing while the state comes, and only slows a test that fails anyway.

#include <QtTest/qtestcase.h>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)
