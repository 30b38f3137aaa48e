// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/background_refresh.h"

#include <qcoro/qcorosignal.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <stdexcept>

#include "app/shell/application.h"
#include "core/session/session_loader.h"
#include "platform/user_defaults.h"

using namespace quillmoor;

namespace {

// Holds every wait of the scheduler until it opens.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Wakes the sleeps waiting at that moment; one begun later waits for the next emission.
    void opened();
};

// Keeps the session off the real machine: a home that does not exist, preferences held in memory
// and a fixed disk answer.
QuillmoorSession::Deps quietDeps() {
    QuillmoorSession::Deps deps;
    deps.home = "/nonexistent-home";
    deps.defaults = platform::UserDefaults::inMemory();
    deps.disk = [] { return DiskInfo{500'000'000'000, 200'000'000'000}; };
    return deps;
}

}  // namespace

class BackgroundRefreshTest : public QObject {
    Q_OBJECT

    RefreshScheduler::Sources sources(Gate& gate, std::vector<std::chrono::seconds>& asked) {
        RefreshScheduler::Sources s;
        s.now = &Date::now;
        s.onAC = [] { return false; };  // no refresh comes of a tick here
        s.idleSeconds = [] { return std::optional<double>(); };
        s.mainWindowVisible = [] { return false; };
        // Records the length before suspending, so a test can read it while the tick still waits.
        // The captures live in the lambda, not in the coroutine, so nothing after the co_await may
        // use them: the lambda can be gone by then.
        s.sleep = [&gate, &asked](std::chrono::seconds d) -> QCoro::Task<void> {
            asked.push_back(d);
            co_await qCoro(&gate, &Gate::opened);
        };
        return s;
    }

private slots:
    // The scheduler is made before any load and must stay idle until the loader has a session. The
    // single wait of 900 seconds, a quarter of an hour, shows that one tick loop began.
    void startsOnceTheSessionExists() {
        SessionLoader::Services services;
        services.buildDeps = &quietDeps;
        SessionLoader loader(std::move(services));
        Gate gate;
        std::vector<std::chrono::seconds> asked;
        auto scheduler = startRefreshWithSession(loader, sources(gate, asked), platform::UserDefaults::inMemory());
        QVERIFY(!scheduler->running());

        loader.load(false);
        QTRY_VERIFY(loader.session() != nullptr);
        QVERIFY(scheduler->running());
        QCOMPARE(asked, (std::vector<std::chrono::seconds>{std::chrono::seconds(900)}));
        QCoro::waitFor(loader.loaded());

        // A tick left waiting ends at its next wake once the scheduler is gone.
        scheduler.reset();
        // Wakes the tick after its scheduler is gone. Had it gone round again, it would have asked
        // for a second wait and the size would be 2.
        emit gate.opened();
        QCOMPARE(asked.size(), 1u);
    }

    // Building the dependencies throws, yet loaded() still completes, so the wait returns and the
    // failure's text can be read. Only then does an idle scheduler prove anything, as the load is
    // over.
    void neverStartsWithoutASession() {
        SessionLoader::Services services;
        services.buildDeps = []() -> QuillmoorSession::Deps { throw std::runtime_error("The disk is gone."); };
        SessionLoader loader(std::move(services));
        Gate gate;
        std::vector<std::chrono::seconds> asked;
        auto scheduler = startRefreshWithSession(loader, sources(gate, asked), platform::UserDefaults::inMemory());
        loader.load(true);
        QCoro::waitFor(loader.loaded());
        QVERIFY(!loader.failure()->empty());
        QVERIFY(!scheduler->running());
        QVERIFY(asked.empty());
    }

    // Only the main window can show a clean result; a minimised or hidden one shows nothing.
    void mainWindowOnScreenMeansShownAndNotMinimised() {
        QQmlApplicationEngine engine;
        QVERIFY(!mainWindowOnScreen(engine));
        // Visible, but loaded from another address: the main window is told apart by its URL, not
        // by being on screen.
        engine.loadData("import QtQuick\nWindow { visible: true }", QUrl(QStringLiteral("qrc:/other/Settings.qml")));
        QVERIFY(!mainWindowOnScreen(engine));
        engine.loadData("import QtQuick\nWindow { visible: false }", QUrl(QString::fromLatin1(mainWindowUrl)));
        QVERIFY(!mainWindowOnScreen(engine));
        // Root objects are listed in load order, so the last is the one just loaded from the main
        // window's URL.
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().last());
        QVERIFY(window);
        window->show();
        QVERIFY(mainWindowOnScreen(engine));
        // Qt still reports a minimised window as visible, so visibility alone would give the wrong
        // answer here.
        window->showMinimized();
        QVERIFY(!mainWindowOnScreen(engine));
        window->hide();
        QVERIFY(!mainWindowOnScreen(engine));
    }
};

// These tests create windows, so they need the GUI application object that this macro sets up.
QTEST_MAIN(BackgroundRefreshTest)
#include "background_refresh_test.moc"
