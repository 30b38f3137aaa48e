// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/app_delegate.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "app/app_context.h"
#include "app/components/navigation/menu_bar_mode.h"
#include "app/shell/application.h"
#include "app/shell/screen_stores.h"
#include "platform/gui/tray_host.h"
#include "platform/user_defaults.h"

using namespace quillmoor;
using Policy = AppLifecycle::ActivationPolicy;
using platform::InstanceMessage;

// The window and quit policy of a launch, run on the real main window offscreen with a tray host
// set by hand.
class AppDelegateTest : public QObject {
    Q_OBJECT

    struct Calls {
        // The arguments of the load hook in call order, so a test can check both how often a load
        // was asked for and whether it included a rescan.
        QList<bool> loads;
        int opened = 0;
        int closed = 0;
        int quits = 0;
    };

    // Everything a launch needs, built afresh for each case. Member order matters: the delegate is
    // given the engine, the window, the defaults and the tray host, and its hooks write to calls,
    // so it is declared after those objects and destroyed before them.
    struct Fixture {
        AppContext context{std::make_unique<platform::ManualAppearanceSource>()};
        QQmlApplicationEngine engine;
        std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
        platform::ManualTrayHostSource host;
        Calls calls;
        std::unique_ptr<AppDelegate> delegate;
        // Owned by the engine as its first root object, so it must not be deleted here.
        QQuickWindow* main = nullptr;

        // Sets the stage without launching: the mode is stored and the context installed before
        // the QML loads, and the delegate is built last because it takes the loaded window. Each
        // test then calls launch itself.
        explicit Fixture(const char* mode, bool trayHost) : host(trayHost) {
            defaults->set(menuBarModeKey, std::string(mode));
            stockScreenStores(context);
            context.install(engine);
            // Must come before load, since initial properties apply only to objects created
            // afterwards. Starting hidden means a visible window later can only be the delegate's
            // doing.
            engine.setInitialProperties({{QStringLiteral("visible"), false}});
            engine.load(QUrl(QString::fromLatin1(mainWindowUrl)));
            main = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
            AppDelegate::Hooks hooks;
            hooks.load = [this](bool rescan) { calls.loads << rescan; };
            hooks.mainWindowOpened = [this] { ++calls.opened; };
            hooks.mainWindowClosed = [this] { ++calls.closed; };
            // Counts and does nothing else, so the process keeps running and a test can still read
            // the delegate's state after a quit was asked for.
            hooks.quit = [this] { ++calls.quits; };
            delegate = std::make_unique<AppDelegate>(engine, *main, *defaults, std::move(hooks));
            delegate->setTrayHost(&host);
            // Short enough for the case without a tray host to run out within the default timeout
            // of QTRY_VERIFY.
            delegate->setTrayHostWait(200);
        }
    };

private slots:
    // Runs once per row of the _data function below. With "number" and a tray host, closing the
    // window gives quits 0 and the accessory policy; with "off", it gives quits 1 and the policy
    // stays regular.
    void ordinaryLaunchShowsTheWindowAndTheLastWindowQuitsOnlyWithoutTheItem() {
        QFETCH(QString, mode);
        QFETCH(bool, trayHost);
        QFETCH(bool, quits);
        Fixture f(qPrintable(mode), trayHost);
        QVERIFY(f.main && !f.main->isVisible());
        f.delegate->launch(false);
        QVERIFY(f.delegate->launchedAtLogin() == std::optional<bool>(false));
        QVERIFY(f.main->isVisible());
        QCOMPARE(f.calls.opened, 1);
        QVERIFY(f.calls.loads.isEmpty());  // the opening loads, with its scan
        QVERIFY(f.delegate->activationPolicy() == (Policy::regular));

        f.main->close();
        QCOMPARE(f.calls.closed, 1);
        QCOMPARE(f.calls.quits, quits ? 1 : 0);
        QVERIFY(f.delegate->activationPolicy() == (quits ? Policy::regular : Policy::accessory));
    }
    // Qt Test finds this by the _data suffix and runs it before the test. The last row shows that
    // the mode alone is not enough: with no tray host there is no item to come back through, so
    // closing quits.
    void ordinaryLaunchShowsTheWindowAndTheLastWindowQuitsOnlyWithoutTheItem_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<bool>("quits");
        QTest::newRow("number, tray") << "number" << true << false;
        QTest::newRow("icon, tray") << "icon" << true << false;
        QTest::newRow("off, tray") << "off" << true << true;
        QTest::newRow("number, no tray host") << "number" << false << true;
    }

    // The tray host is there from the start, so the launch is settled at once. The window's first
    // opening comes from the reopen message.
    void loginLaunchStaysInTheTrayUntilReopened() {
        Fixture f("number", true);
        f.delegate->launch(true);
        QVERIFY(f.delegate->launchedAtLogin() == std::optional<bool>(true));
        // With no window opening to start the load, the delegate asks for it itself, once and
        // without a rescan.
        QCOMPARE(f.calls.loads, QList<bool>{false});
        QVERIFY(!f.main->isVisible());
        QVERIFY(f.delegate->activationPolicy() == (Policy::accessory));

        f.delegate->handle(InstanceMessage::login);  // another autostart launch: nothing
        QVERIFY(!f.main->isVisible());
        f.delegate->handle(InstanceMessage::reopen);
        QVERIFY(f.main->isVisible());
        QCOMPARE(f.calls.opened, 1);
        QVERIFY(f.delegate->activationPolicy() == (Policy::regular));
    }

    // launchedAtLogin has three states: empty while the delegate waits for a tray host, true once
    // it stays in the tray, and false once the launch is treated as an ordinary one. Each block
    // takes a different way out of the wait or skips it.
    void loginLaunchWaitsForATrayHost() {
        {
            Fixture f("number", false);
            f.delegate->launch(true);
            QVERIFY(f.delegate->launchedAtLogin() == std::nullopt);
            // Takes effect within the call: the checks that follow run without the event loop
            // turning.
            f.host.set(true);  // the panel came up in time
            QVERIFY(f.delegate->launchedAtLogin() == std::optional<bool>(true));
            QVERIFY(!f.main->isVisible());
        }
        {
            Fixture f("icon", false);
            f.delegate->launch(true);
            // Still hidden while the wait runs; the retrying check below turns the event loop so
            // that it can run out.
            QVERIFY(!f.main->isVisible());
            // No host in time: never an invisible process, the window opens.
            QTRY_VERIFY(f.delegate->launchedAtLogin() == std::optional<bool>(false));
            QVERIFY(f.main->isVisible());
            QVERIFY(f.calls.loads.isEmpty());
        }
        {
            Fixture f("number", false);
            f.delegate->setTrayHost(nullptr);  // no tray in this build: nothing to wait for
            f.delegate->launch(true);
            QVERIFY(f.delegate->launchedAtLogin() == std::optional<bool>(false));
            QVERIFY(f.main->isVisible());
        }
        {
            Fixture f("off", true);  // with the item off a login launch is an ordinary one
            f.delegate->launch(true);
            QVERIFY(f.delegate->launchedAtLogin() == std::optional<bool>(false));
            QVERIFY(f.main->isVisible());
        }
    }

    // A login launch leaves no window, so the tray item is the only way in. Losing the host must
    // therefore open the window instead of quitting.
    void theTrayHostVanishingWithNoWindowOpensTheWindow() {
        Fixture f("number", true);
        f.delegate->launch(true);
        QVERIFY(!f.main->isVisible());
        f.host.set(false);
        QVERIFY(f.main->isVisible());
        QCOMPARE(f.calls.quits, 0);

        // With a window up, turning the item off in Settings changes only the quit rule.
        Fixture g("number", true);
        g.delegate->launch(false);
        // Changed while the delegate is running, so the new mode has to be picked up without a
        // relaunch: the close below then quits, where "number" would have kept the app in the
        // tray.
        g.defaults->set(menuBarModeKey, std::string("off"));
        QVERIFY(g.delegate->activationPolicy() == (Policy::regular));
        g.main->close();
        QCOMPARE(g.calls.quits, 1);
    }

    void reopenBringsBackAMinimisedWindow() {
        Fixture f("number", true);
        f.delegate->launch(false);
        f.main->showMinimized();
        // Confirms that the platform really took the minimised state; otherwise the check after
        // the reopen would pass without proving anything.
        QVERIFY(f.main->windowStates() & Qt::WindowMinimized);
        f.delegate->handle(InstanceMessage::reopen);
        QVERIFY(!(f.main->windowStates() & Qt::WindowMinimized));
        QVERIFY(f.main->isVisible());
    }

    // While up, opening Settings again raises the same window; once closed, the next opening
    // builds a new one, which starts on General.
    void settingsIsRaisedWhileUpAndRebuiltAfterClosing() {
        Fixture f("number", true);
        f.delegate->launch(true);
        QStringList warnings;
        // Connected after the main window has loaded, so only warnings from here on are gathered,
        // including those from building both Settings windows. The last check prints them if there
        // are any.
        connect(&f.engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& list) {
            for (const auto& e : list) warnings << e.toString();
        });
        // The main window's menu asks for it through the window's signal.
        QMetaObject::invokeMethod(f.main, "settingsRequested");
        QQuickWindow* settings = f.delegate->settingsWindow();
        QVERIFY(settings);
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->title(), QStringLiteral("Settings"));
        QVERIFY(f.delegate->activationPolicy() == (Policy::regular));  // Settings alone keeps the app regular

        settings->showMinimized();
        f.delegate->openSettings();
        QCOMPARE(f.delegate->settingsWindow(), settings);
        QVERIFY(!(settings->windowStates() & Qt::WindowMinimized));

        // Moves off the first tab, so the 0 read from the reopened window proves that it was built
        // anew and did not keep its state.
        settings->setProperty("tab", 2);
        settings->close();
        QVERIFY(f.delegate->activationPolicy() == (Policy::accessory));
        QCOMPARE(f.calls.quits, 0);
        // Clears itself when the old window is destroyed. Comparing through it also avoids a false
        // match should the new window be given the old one's address.
        const QPointer<QQuickWindow> closed(settings);
        f.delegate->openSettings();
        QQuickWindow* reopened = f.delegate->settingsWindow();
        QVERIFY(reopened && reopened != closed.data());
        QVERIFY(reopened->isVisible());
        QCOMPARE(reopened->property("tab").toInt(), 0);
        // The closed window may outlive the opening of its successor, as its deletion can wait for
        // the event loop, hence the retry.
        QTRY_VERIFY(!closed);
        // "About Quillmoor" raises the open window on About.
        QMetaObject::invokeMethod(f.main, "aboutRequested");
        QCOMPARE(f.delegate->settingsWindow(), reopened);
        QCOMPARE(reopened->property("tab").toInt(), 3);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The sidebar's Settings opens the window as the menu does.
    void theSidebarOpensSettings() {
        Fixture f("number", true);
        f.delegate->launch(false);
        // The click needs a window that is on screen and laid out, or the button's position would
        // mean nothing.
        QVERIFY(QTest::qWaitForWindowExposed(f.main, testing::patientWaitMs));
        auto* button = f.main->findChild<QQuickItem*>(QStringLiteral("settings"));
        QVERIFY(button);
        // Scene coordinates are the window's own, which mouseClick expects. A 40 by 20 button
        // placed at (10, 100) would be clicked at (30, 110).
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(f.main, Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY(f.delegate->settingsWindow() && f.delegate->settingsWindow()->isVisible());
        QCOMPARE(f.delegate->settingsWindow()->property("tab").toInt(), 0);
    }

    // The window menu's quit is the orderly quit, never a bare end of the event loop.
    void theMenuQuitIsTheOrderlyQuit() {
        Fixture f("number", true);
        f.delegate->launch(false);
        // The menu is made when it first opens.
        QObject* menuButton = f.main->findChild<QObject*>(QStringLiteral("windowMenuButton"));
        QVERIFY(menuButton);
        // Emitting the signal stands for a click and creates the menu items, so the search below
        // must come after it.
        QVERIFY(QMetaObject::invokeMethod(menuButton, "clicked"));
        QObject* quitItem = nullptr;
        // Text alone could also match a label inside the item, so a match must have a triggered()
        // signal too; indexOfSignal gives -1 where there is none.
        for (QObject* child : f.main->findChildren<QObject*>())
            if (child->property("text").toString() == QStringLiteral("Quit Quillmoor") &&
                child->metaObject()->indexOfSignal("triggered()") >= 0)
                quitItem = child;
        QVERIFY(quitItem);
        // QQmlEngine emits quit when QML calls Qt.quit(). A count of 0 beside one call of the hook
        // shows that the menu goes through the delegate.
        QSignalSpy bareQuit(&f.engine, &QQmlEngine::quit);
        QVERIFY(QMetaObject::invokeMethod(quitItem, "triggered"));
        QCOMPARE(f.calls.quits, 1);
        QCOMPARE(bareQuit.count(), 0);
    }
};

QTEST_MAIN(AppDelegateTest)
#include "app_delegate_test.moc"
