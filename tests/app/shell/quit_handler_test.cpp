// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/quit_handler.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/user_defaults.h"

using namespace quillmoor;

class QuitHandlerTest : public QObject {
    Q_OBJECT

private slots:
    // A setting changed just before the quit is in the file when the event loop ends, whatever
    // happens to the process after that.
    void theLastSettingIsOnDiskBeforeTheLoopEnds() {
        QTemporaryDir dir;
        const std::string file = (dir.path() + QStringLiteral("/defaults.json")).toStdString();
        std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::open(file);
        int flushes = 0;
        int scansCancelled = 0;
        QuitHandler quit(QuitHandler::Steps{[&] { ++scansCancelled; },
                                            std::chrono::milliseconds(100),
                                            nullptr,
                                            [&] {
                                                ++flushes;
                                                defaults->flush();
                                            },
                                            {}});
        QEventLoop loop;
        QTimer::singleShot(0, &quit, [&] {
            defaults->set("quillmoor.refresh.lastAttempt", Date::fromUnix(1'750'000'000));
            quit.requestQuit();
            quit.requestQuit();  // a second request while quitting does nothing
        });
        QTimer::singleShot(testing::patientWaitMs, &loop, [&] { loop.exit(1); });  // the quit never came
        QCOMPARE(loop.exec(), 0);
        QCOMPARE(flushes, 1);
        QCOMPARE(scansCancelled, 1);
        QVERIFY(quit.quitting());

        const auto onDisk = platform::UserDefaults::openReadOnly(file);
        QVERIFY(onDisk);
        QCOMPARE(onDisk->dateValue("quillmoor.refresh.lastAttempt"), std::optional(Date::fromUnix(1'750'000'000)));
    }
};

QTEST_MAIN(QuitHandlerTest)
#include "quit_handler_test.moc"
