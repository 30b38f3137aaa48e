// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own start, in a child process of this program on a home of its own: the real
// launch path with its migration, instance guard and main window, quit as soon as the window is up.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <optional>

#include "app/shell/application.h"
#include "core/settings/legacy_migration.h"
#include "platform/login_item.h"
#include "platform/user_defaults.h"
#include "test_support/fixture_desktop.h"

using namespace quillmoor;

namespace {

constexpr const char* launchArgument = "--launch-application";

// A home with the data folder and the settings of the app's earlier name.
struct OldHome {
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.filePath(relative); }

    OldHome() {
        QDir().mkpath(path("share/Ossel"));
        QFile ledger(path("share/Ossel/ledger.json"));
        if (!ledger.open(QIODevice::WriteOnly) || ledger.write("[]") != 2) qFatal("cannot write the old ledger");
        QDir().mkpath(path("runtime"));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto old = platform::UserDefaults::open(path("config/Ossel/defaults.json").toStdString());
        old->set("ossel.general.idleDays", 30);
    }

    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path("home"));
        env.insert("XDG_DATA_HOME", path("share"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_CACHE_HOME", path("cache"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        // The child quits mid-start, as soon as its window is loaded. Work still waiting on a
        // thread then is never resumed, and the leak checker would report its frames at exit: the
        // in-process tests check for leaks while the app runs, this one checks the launch.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
        test::useFixtureDesktop(env, path("desktop"));
        return env;
    }
};

}  // namespace

class LaunchTest : public QObject {
    Q_OBJECT

private slots:
    void movesTheEarlierDataAndSettingsBeforeTheSessionLoads() {
        OldHome home;
        QDir().mkpath(home.path("home"));
        QProcess app;
        app.setProcessEnvironment(home.environment());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QCoreApplication::applicationFilePath(),
                  {launchArgument, QString::fromLatin1(platform::loginLaunchFlag.data())});
        // The child passes several states in turn (migration, instance guard, engine, main window)
        // and a sanitized exit: a whole program's start and quit.
        QVERIFY2(app.waitForFinished(quillmoor::testing::wholeAppWaitMs), "the application did not quit");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QVERIFY(!QFile::exists(home.path("share/Ossel")));
        QVERIFY(QFile::exists(home.path("share/Quillmoor/ledger.json")));
        const auto settings =
            platform::UserDefaults::openReadOnly(home.path("config/Quillmoor/defaults.json").toStdString());
        QVERIFY(settings);
        QCOMPARE(settings->integerValue("quillmoor.general.idleDays"), std::optional<std::int64_t>(30));
        QCOMPARE(settings->boolValue(LegacyMigration::markerKey), std::optional<bool>(true));
    }
};

int main(int argc, char** argv) {
    // The child: the application itself, quitting once its event loop runs with the main window
    // loaded (an exit asked for before the loop starts would be lost).
    if (argc > 1 && std::strcmp(argv[1], launchArgument) == 0) {
        return runApplication(argc, argv, [](QQuickWindow*) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
    }
    QCoreApplication app(argc, argv);
    LaunchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "launch_test.moc"
