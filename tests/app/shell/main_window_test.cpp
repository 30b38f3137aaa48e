// SPDX-License-Identifier: GPL-3.0-or-later
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "app/app_context.h"
#include "app/shell/application.h"
#include "app/shell/screen_stores.h"

using quillmoor::AppContext;
using quillmoor::platform::ManualAppearanceSource;

// Loads the main window offscreen and fails on any QML warning or error.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void loadsWithoutWarnings() {
        // Declared before the engine, so it is destroyed after it and outlives the QML objects the
        // engine owns.
        AppContext context(std::make_unique<ManualAppearanceSource>());
        QQmlApplicationEngine engine;
        stockScreenStores(context);
        context.install(engine);
        QStringList warnings;
        // Connected before the load, since warnings raised while the QML is being created are
        // signalled only once. A failed binding can still leave a window behind, so the checks on
        // the window alone would miss it.
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& list) {
            for (const auto& e : list) warnings << e.toString();
        });
        engine.load(QUrl(QString::fromLatin1(quillmoor::mainWindowUrl)));
        // A failed load leaves the list empty; this check returns early then, before first() is
        // called on it.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Quillmoor"));
        QCOMPARE(window->minimumSize(), QSize(900, 600));
        QCOMPARE(window->size(), QSize(1080, 720));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

// A window needs a GUI application object, which the guiless main does not create.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
