// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleanup screens' test helpers over the harness's TestSession: the screen loaded on its
// session, and a clean carried through to its results.

#include <QQuickItem>
#include <QTest>

#include "app/views/cleanup/cleanup_model.h"
#include "qml_harness.h"
#include "test_session.h"

namespace quillmoor::testing {

// The cleanup screen over `t`'s session in `h`; its view model, or null when it did not load.
inline CleanupModel* showCleanupScreen(QmlHarness& h, TestSession& t) {
    if (!h.load(QStringLiteral("CleanupScreen { width: 760; height: 720 }"))) return nullptr;
    h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
    return h.root()->property("model").value<CleanupModel*>();
}

// Ticks every item of `findingID` and cleans what is ticked; returns once the results are up.
inline bool cleanWith(TestSession& t, CleanupModel& model, const QString& findingID) {
    model.setSession(t.session.get());
    if (!findingID.isEmpty()) model.toggleAll(findingID);
    model.requestClean();
    if (!model.confirming()) return false;
    model.clean();
    return QTest::qWaitFor([&] { return model.resultReady(); }, 10000);
}

}  // namespace quillmoor::testing
