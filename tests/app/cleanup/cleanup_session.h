// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleanup screens' test helpers over the harness's TestSession: a list's rows as views read
// them, the screen loaded on its session, and a clean carried through to its results.

#include <sys/xattr.h>

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QStringList>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/views/cleanup/cleanup_model.h"
#include "qml_harness.h"
#include "test_session.h"

namespace quillmoor::testing {

// One role of every row, as a view reads it.
inline QStringList column(const QAbstractItemModel& model, const QByteArray& role) {
    const int r = model.roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) out << model.data(model.index(i, 0), r).toString();
    return out;
}

// The key of every row.
inline QStringList keys(const QAbstractItemModel& model) {
    return column(model, "key");
}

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
    return testing::waitFor([&] { return model.resultReady(); });
}

// Records `url` as the address the file at `path` was downloaded from, the way browsers do; "" when
// done, else why not (file systems without user attributes refuse them).
inline std::string markDownloaded(const std::string& path, const std::string& url) {
    if (::setxattr(path.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) == 0) return {};
    return "the file system refuses user attributes: " + std::string(std::strerror(errno));
}

}  // namespace quillmoor::testing
