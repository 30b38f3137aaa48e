// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/appearance_source.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <map>

#include "private_bus.h"
#include "test_support/ci.h"

using namespace quillmoor::platform;

// The settings portal as the desktop runs it, on a private bus: answers Read (wrapped twice, as
// the first version of the portal does).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Read looks here at the time of the call, so an entry must be set before a client asks. A
    // pair that is absent is answered with an error, not an empty value.
    std::map<std::pair<QString, QString>, QVariant> values;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto it = values.find({group, key});
        if (it == values.end()) {
            // Sending the error also marks the call as answered, so the empty variant returned
            // next never reaches the client.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        // The inner variant holds the value and the outer one holds that variant: 1u travels as an
        // unsigned integer inside two variants, and a client that unwraps once still has no
        // number.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
    }
};

namespace {

// The begin and end calls make the three doubles one D-Bus structure; without them they would be
// three separate values.
QVariant rgb(double r, double g, double b) {
    QDBusArgument arg;
    arg.beginStructure();
    arg << r << g << b;
    arg.endStructure();
    return QVariant::fromValue(arg);
}

// What the portal sends when the user changes a setting.
void settingChanged(QDBusConnection& service, const QString& group, const QString& key, const QDBusVariant& value) {
    auto message =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // The value goes out as a D-Bus variant wrapped once, unlike the reply of Read, so the source
    // has to cope with both depths.
    message << group << key << QVariant::fromValue(value);
    QVERIFY(service.send(message));
}

}  // namespace

class AppearanceSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A bus of our own, so the test never reads or disturbs the desktop's.
        if (!bus_.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon is not available");
    }

    void resolves_data() {
        QTest::addColumn<int>("scheme");  // -1: the portal does not say
        QTest::addColumn<int>("animations");
        QTest::addColumn<bool>("paletteDark");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("no portal, light palette") << -1 << -1 << false << false << false;
        QTest::newRow("no portal, dark palette") << -1 << -1 << true << true << false;
        QTest::newRow("prefers dark") << 1 << -1 << false << true << false;
        // With 1 or 2 the portal wins over the palette: 2 over a dark palette gives light. With 0,
        // 7 or nothing said, the result equals paletteDark.
        QTest::newRow("prefers light over a dark palette") << 2 << -1 << true << false << false;
        QTest::newRow("no preference follows the palette") << 0 << -1 << true << true << false;
        QTest::newRow("unknown value follows the palette") << 7 << -1 << false << false << false;
        // reduceMotion is the inverse of the animation setting, and nothing said counts as
        // animations on: 0 gives true, 1 and -1 give false.
        QTest::newRow("animations off") << 1 << 0 << false << true << true;
        QTest::newRow("animations on") << 1 << 1 << false << true << false;
    }
    void resolves() {
        QFETCH(int, scheme);
        QFETCH(int, animations);
        QFETCH(bool, paletteDark);
        QFETCH(bool, dark);
        QFETCH(bool, reduceMotion);
        PortalSettings portal;
        // The -1 must not be converted: uint(-1) is 4294967295, which would count as a value the
        // portal did say. Skipping the assignment leaves the field unset.
        if (scheme >= 0) portal.colorScheme = uint(scheme);
        if (animations >= 0) portal.enableAnimations = animations == 1;
        const Appearance a = resolveAppearance(portal, paletteDark);
        QCOMPARE(a.dark, dark);
        QCOMPARE(a.reduceMotion, reduceMotion);
    }

    void readsAndFollowsThePortal() {
        auto service = bus_.connect(QStringLiteral("fake-portal"));
        QVERIFY(service.isConnected());
        FakePortal portal;
        portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 1u;
        portal.values[{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")}] = false;
        portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color")}] =
            rgb(1.0, 0.5, 0.0);
        // The object goes up before the name is taken, so a client that finds the name also finds
        // something that answers.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        PortalAppearanceSource source;
        // The bus delivers signals only once an event loop has run (as in the app).
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        QTRY_VERIFY(source.appearance().dark);
        QTRY_VERIFY(source.appearance().reduceMotion);
        QTRY_VERIFY(source.appearance().accent.has_value());
        QCOMPARE(source.appearance().accent->red(), 255);

        // Attached once the first values are in, so the count starts at zero without them.
        QSignalSpy changed(&source, &AppearanceSource::changed);
        settingChanged(service, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       QDBusVariant(2u));
        QTRY_COMPARE(changed.count(), 1);
        // Not retried: by the time changed is seen, the new value must already be readable.
        QVERIFY(!source.appearance().dark);
        // A value of the wrong type and an accent out of range read as "not said".
        settingChanged(service, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                       QDBusVariant(QStringLiteral("yes")));
        settingChanged(service, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                       QDBusVariant(rgb(-1, -1, -1)));
        // Both effects are awaited before the count is taken, or a late changed from these two
        // would look like a reaction to the messages below.
        QTRY_VERIFY(!source.appearance().reduceMotion);
        QTRY_VERIFY(!source.appearance().accent.has_value());
        // Settings of other groups change nothing.
        const int before = int(changed.count());
        settingChanged(service, QStringLiteral("org.example"), QStringLiteral("color-scheme"), QDBusVariant(1u));
        // Nor does another process speaking in the portal's words.
        auto intruder = bus_.connect(QStringLiteral("intruder"));
        // Path, interface and arguments are those of a real change; only the sending connection
        // differs, and it does not own the portal's name. If heard, the 1 would turn dark back on.
        settingChanged(intruder, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       QDBusVariant(1u));
        QTest::qWait(50);  // a span in which a signal wrongly heard would have arrived
        QCOMPARE(int(changed.count()), before);
        QVERIFY(!source.appearance().dark);
        service.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

private:
    quillmoor::testing::PrivateBus bus_;
};

QTEST_MAIN(AppearanceSourceTest)
#include "appearance_source_test.moc"
