// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/idle_time.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "private_bus.h"
#include "test_support/ci.h"
#include "test_support/owned_process.h"

using namespace quillmoor::platform;
using quillmoor::testing::PrivateBus;

namespace {

// What a fake idle service does when asked.
struct Behaviour {
    qulonglong milliseconds = 0;
    QString error = {};  // answer with this D-Bus error instead
    // Answer only once this turns false (or after the patient bound), then set `answered`.
    std::shared_ptr<std::atomic<bool>> hold = {};
    std::shared_ptr<std::atomic<bool>> answered = {};
};

// The services live on a thread of their own: the lookup blocks the thread that asks.
class FakeIdleService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit FakeIdleService(Behaviour b) : behaviour(std::move(b)) {}
    Behaviour behaviour;
    std::atomic<int> calls = 0;

protected:
    qulonglong answer() {
        ++calls;
        if (behaviour.hold) {
            QDeadlineTimer guard(quillmoor::testing::patientWaitMs);
            while (*behaviour.hold && !guard.hasExpired()) QThread::msleep(5);
            *behaviour.answered = true;
        }
        if (!behaviour.error.isEmpty()) sendErrorReply(behaviour.error, QStringLiteral("not here"));
        return behaviour.milliseconds;
    }
};

class FakeIdleMonitor : public FakeIdleService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    using FakeIdleService::FakeIdleService;
public slots:
    qulonglong GetIdletime() { return answer(); }
};

class FakeScreenSaver : public FakeIdleService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    using FakeIdleService::FakeIdleService;
public slots:
    uint GetSessionIdleTime() { return static_cast<uint>(answer()); }
};

// A fake object on its own connection and thread, owning `service` at `path` while it lives.
template <typename Fake>
class Hosted {
public:
    Hosted(const PrivateBus& bus, const QString& connection, const QString& service, const QString& path, Behaviour b)
        : name_(connection), service_(service), path_(path), fake_(std::make_unique<Fake>(std::move(b))) {
        thread_.start();
        fake_->moveToThread(&thread_);
        bus_ = std::make_unique<QDBusConnection>(bus.connect(connection));
        registered_ =
            bus_->registerObject(path, fake_.get(), QDBusConnection::ExportAllSlots) && bus_->registerService(service);
    }
    ~Hosted() {
        bus_->unregisterService(service_);
        bus_->unregisterObject(path_);
        bus_.reset();
        QDBusConnection::disconnectFromBus(name_);
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    Fake& fake() { return *fake_; }

private:
    QString name_, service_, path_;
    QThread thread_;
    std::unique_ptr<Fake> fake_;
    std::unique_ptr<QDBusConnection> bus_;
    bool registered_ = false;
};

Hosted<FakeIdleMonitor>* monitorOn(const PrivateBus& bus, Behaviour b) {
    return new Hosted<FakeIdleMonitor>(bus, QStringLiteral("mutter"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                       QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), std::move(b));
}
Hosted<FakeScreenSaver>* screenSaverOn(const PrivateBus& bus, Behaviour b) {
    return new Hosted<FakeScreenSaver>(bus, QStringLiteral("screensaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"),
                                       QStringLiteral("/org/freedesktop/ScreenSaver"), std::move(b));
}

}  // namespace

class IdleTimeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!bus_.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon is not available");
    }

    void asksTheServicesInOrderThenTheLastResort() {
        const QDBusConnection client = bus_.connect(QStringLiteral("client-order"));
        // A budget the answers of the fakes always come within, however busy the machine.
        const std::chrono::milliseconds patient(quillmoor::testing::patientWaitMs);
        int lastResortCalls = 0;
        const auto lastResort = [&]() -> std::optional<double> {
            ++lastResortCalls;
            return 7.0;
        };

        // Nothing on the bus: the last resort answers, and without one the time is unknown.
        QCOMPARE(secondsSinceLastInput(client, lastResort, patient), std::optional<double>(7.0));
        QCOMPARE(secondsSinceLastInput(client, {}, patient), std::nullopt);

        // The screensaver alone, in milliseconds.
        std::unique_ptr<Hosted<FakeScreenSaver>> saver(screenSaverOn(bus_, {.milliseconds = 1500}));
        QVERIFY(saver->registered());
        QCOMPARE(secondsSinceLastInput(client, lastResort, patient), std::optional<double>(1.5));
        QCOMPARE(lastResortCalls, 1);

        // GNOME's monitor comes first.
        std::unique_ptr<Hosted<FakeIdleMonitor>> monitor(monitorOn(bus_, {.milliseconds = 120'000}));
        QVERIFY(monitor->registered());
        QCOMPARE(secondsSinceLastInput(client, lastResort, patient), std::optional<double>(120.0));
        QCOMPARE(saver->fake().calls.load(), 1);

        // A monitor that refuses leaves the answer to the screensaver; one that both refuse, to the
        // last resort.
        monitor->fake().behaviour.error = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
        QCOMPARE(secondsSinceLastInput(client, lastResort, patient), std::optional<double>(1.5));
        saver->fake().behaviour.error = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
        QCOMPARE(secondsSinceLastInput(client, lastResort, patient), std::optional<double>(7.0));
        QCOMPARE(lastResortCalls, 2);
    }

    // The lookup runs on the GUI thread: a service that hangs costs the budget, not its own timeout.
    // The service holds its answer until the lookup has returned: one that waited for it would
    // get the service's answer, or return only once the service let go of it.
    void aStalledServiceCostsNoMoreThanTheBudget() {
        const QDBusConnection client = bus_.connect(QStringLiteral("client-stall"));
        auto hold = std::make_shared<std::atomic<bool>>(true);
        auto answered = std::make_shared<std::atomic<bool>>(false);
        std::unique_ptr<Hosted<FakeIdleMonitor>> monitor(
            monitorOn(bus_, {.milliseconds = 5000, .hold = hold, .answered = answered}));
        QVERIFY(monitor->registered());
        QCOMPARE(secondsSinceLastInput(
                     client, [] { return std::optional<double>(2.0); }, std::chrono::milliseconds(200)),
                 std::optional<double>(2.0));
        const bool waited = answered->load();
        *hold = false;
        QVERIFY2(!waited, "waited for the stalled service");
    }

    // Under Wayland the X extension would only see X clients' input; on X11 it answers.
    void x11AnswersOnlyOnAnX11Session() {
        // A display of the test's own, picked by Xvfb, that goes with the test however it ends: its
        // socket and lock are removed only by an Xvfb that is asked to end, never by a kill.
        QProcess xvfb;
        quillmoor::test::endWithThisProgram(xvfb);
        xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp"});
        const auto ended = qScopeGuard([&] {
            xvfb.terminate();
            xvfb.waitForFinished(quillmoor::testing::patientWaitMs);
        });
        if (!xvfb.waitForStarted(quillmoor::testing::patientWaitMs))
            QUILLMOOR_QSKIP_OUTSIDE_CI("Xvfb is not available");
        // Xvfb names its display once it takes clients.
        QTRY_VERIFY(xvfb.canReadLine() || xvfb.state() != QProcess::Running);
        if (!xvfb.canReadLine()) QUILLMOOR_QSKIP_OUTSIDE_CI("Xvfb did not start");
        const QByteArray display = ":" + xvfb.readLine().trimmed();

        qputenv("DISPLAY", display);
        qputenv("XDG_SESSION_TYPE", "wayland");
        QCOMPARE(x11SecondsSinceLastInput(), std::nullopt);
        qputenv("XDG_SESSION_TYPE", "x11");
        const auto idle = x11SecondsSinceLastInput();
        QVERIFY(idle.has_value());
        QVERIFY(*idle >= 0 && *idle < 600);
    }

private:
    PrivateBus bus_;
};

QTEST_MAIN(IdleTimeTest)
#include "idle_time_test.moc"
