// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>

#include "app/components/navigation/menu_bar_mode.h"
#include "app/tray/free_space.h"
#include "app/tray/menu_bar_label.h"
#include "app/tray/tray_item.h"
#include "platform/gui/tray_host.h"
#include "platform/user_defaults.h"
#include "private_bus.h"
#include "test_support/ci.h"

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t GB = 1'000'000'000;

FreeSpace::Deps testDeps(std::shared_ptr<std::atomic<int>> measures, std::optional<std::string> volume,
                         DiskInfo disk = {500 * GB, 120 * GB}) {
    FreeSpace::Deps deps;
    deps.home = "/home/test";
    deps.measure = [measures, disk](const std::string&) {
        ++*measures;
        return disk;
    };
    deps.volumeName = [volume] { return volume; };
    deps.interval = 30ms;
    return deps;
}

}  // namespace

class MenuBarTest : public QObject {
    Q_OBJECT

private slots:
    void storedMode_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("missing") << QVariant() << int(MenuBarMode::number);
        QTest::newRow("number") << QVariant("number") << int(MenuBarMode::number);
        QTest::newRow("icon") << QVariant("icon") << int(MenuBarMode::icon);
        QTest::newRow("off") << QVariant("off") << int(MenuBarMode::off);
        QTest::newRow("picker title, other case") << QVariant("Number") << int(MenuBarMode::number);
        QTest::newRow("OFF in capitals") << QVariant("OFF") << int(MenuBarMode::number);
        QTest::newRow("anything else") << QVariant("tray") << int(MenuBarMode::number);
        QTest::newRow("not a string") << QVariant(true) << int(MenuBarMode::number);
    }
    void storedMode() {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        auto defaults = platform::UserDefaults::inMemory();
        if (stored.typeId() == QMetaType::QString)
            defaults->set(menuBarModeKey, stored.toString().toStdString());
        else if (stored.isValid())
            defaults->set(menuBarModeKey, stored.toBool());
        QCOMPARE(int(currentMenuBarMode(*defaults)), mode);
    }

    void modeNames() {
        QStringList raw, titles;
        for (const auto mode : allMenuBarModes) {
            raw << rawValue(mode);
            titles << menuBarModeTitle(mode);
            QVERIFY(menuBarModeFromRaw(rawValue(mode)) == std::optional(mode));
        }
        QCOMPARE(raw, (QStringList{"number", "icon", "off"}));
        QCOMPARE(titles, (QStringList{"Number", "Icon only", "Off"}));
        QVERIFY(!menuBarModeFromRaw(QStringLiteral("Icon")));
        // The item is on only with a host and a mode other than off.
        QVERIFY(menuBarEffective(MenuBarMode::icon, true));
        QVERIFY(!menuBarEffective(MenuBarMode::number, false));
        QVERIFY(!menuBarEffective(MenuBarMode::off, true));
    }

    void label_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("measured");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("digits");
        QTest::newRow("number") << int(MenuBarMode::number) << true << QStringLiteral("◔ 12.34 GB")
                                << "Quillmoor, 12.34 GB free"
                                << "12G";
        QTest::newRow("number, not measured yet")
            << int(MenuBarMode::number) << false << QStringLiteral("◔") << "Quillmoor"
            << "";
        QTest::newRow("icon") << int(MenuBarMode::icon) << true << QStringLiteral("◔") << "Quillmoor"
                              << "";
        QTest::newRow("off") << int(MenuBarMode::off) << true << QStringLiteral("◔") << "Quillmoor"
                             << "";
    }
    void label() {
        QFETCH(int, mode);
        QFETCH(bool, measured);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, digits);
        const auto disk = measured ? std::optional(DiskInfo{500 * GB, 12'340'000'000}) : std::nullopt;
        const auto l = menuBarLabel(MenuBarMode(mode), disk);
        QCOMPARE(l.text, text);
        QCOMPARE(l.accessibleName, name);
        QCOMPARE(l.iconDigits, digits);
        // A failed measurement reads zeros and shows the formatted zero.
        QCOMPARE(menuBarLabel(MenuBarMode::number, DiskInfo{}).accessibleName,
                 QStringLiteral("Quillmoor, 0 bytes free"));
    }

    void compactDigits_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0B";
        QTest::newRow("negative") << qint64(-5) << "0B";
        QTest::newRow("bytes") << qint64(999) << "999B";
        QTest::newRow("one decimal below 10") << qint64(8'140'000'000) << "8.1G";
        QTest::newRow("9.96 rounds to 10") << qint64(9'960'000'000) << "10G";
        QTest::newRow("whole from 10") << qint64(81'230'000'000) << "81G";
        QTest::newRow("999.6 GB moves up") << qint64(999'600'000'000) << "1.0T";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9.2E";
    }
    void compactDigits() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(compactBytes(bytes), text);
    }

    // One loop however often it is started; the volume's label when there is one.
    void pollerStartsOnce() {
        auto measures = std::make_shared<std::atomic<int>>(0);
        FreeSpace poller(testDeps(measures, "Data"));
        QSignalSpy changed(&poller, &FreeSpace::diskChanged);
        QVERIFY(!poller.disk());
        QCOMPARE(poller.volume(), QStringLiteral("Computer"));
        poller.start();
        poller.start();
        QTRY_COMPARE(poller.volume(), QStringLiteral("Data"));
        QTRY_VERIFY(measures->load() >= 3);
        // Each pass waits its interval after the last finished: two loops would count twice as fast.
        const int before = measures->load();
        QTest::qWait(95);  // a span of a few intervals
        QVERIFY2(measures->load() - before <= 4, qPrintable(QString::number(measures->load() - before)));
        QVERIFY(poller.disk() == std::optional(DiskInfo{500 * GB, 120 * GB}));
        QCOMPARE(changed.count(), 1);  // the same figures again notify nobody
    }

    // A reading blocked in the kernel (a hung mount) does not hold up the poller's end: closing
    // waits at most the queue's bound, and the late answer reaches nothing. The reading is let go
    // only once the poller is gone; should closing wait for it, a guard lets it go after the
    // patient bound, and the test fails.
    void pollerGoesWhileAReadingHangs() {
        auto entered = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto releasedByGuard = std::make_shared<std::atomic<bool>>(false);
        FreeSpace::Deps deps;
        deps.home = "/home/test";
        deps.measure = [entered, release, releasedByGuard](const std::string&) {
            *entered = true;
            QDeadlineTimer guard(testing::patientWaitMs);
            while (!*release && !guard.hasExpired()) std::this_thread::sleep_for(5ms);
            if (!*release) *releasedByGuard = true;
            return DiskInfo{500 * GB, 120 * GB};
        };
        deps.interval = 1h;
        auto poller = std::make_unique<FreeSpace>(std::move(deps));
        poller->start();
        QTRY_VERIFY(entered->load());
        poller.reset();
        *release = true;
        QVERIFY2(!releasedByGuard->load(), "the poller waited for its blocked reading");
        QTest::qWait(50);  // the late answer is dropped by the coroutine's guard
    }

    void pollerKeepsFallbackName() {
        auto measures = std::make_shared<std::atomic<int>>(0);
        FreeSpace poller(testDeps(measures, std::nullopt));
        poller.start();
        QTRY_VERIFY(measures->load() >= 1);
        QCOMPARE(poller.volume(), QStringLiteral("Computer"));
    }

    // A session without a measured disk leaves the poller's own figures; once it has one, it wins.
    void pollerFollowsSession() {
        auto measures = std::make_shared<std::atomic<int>>(0);
        auto deps = testDeps(measures, "Data");
        deps.interval = 1h;
        FreeSpace poller(std::move(deps));
        auto sessionDisk = std::make_shared<DiskInfo>();
        auto sessionRefreshes = std::make_shared<int>(0);
        poller.setSession({[sessionDisk] { return std::optional(*sessionDisk); },
                           [sessionRefreshes]() -> QCoro::Task<> {
                               ++*sessionRefreshes;
                               co_return;
                           }});
        QSignalSpy changed(&poller, &FreeSpace::diskChanged);
        poller.refresh();
        QTRY_VERIFY(poller.disk() == std::optional(DiskInfo{500 * GB, 120 * GB}));
        QCOMPARE(*sessionRefreshes, 1);
        QCOMPARE(measures->load(), 1);
        *sessionDisk = {1000 * GB, 7 * GB};
        poller.sessionDiskChanged();
        QVERIFY(poller.disk() == std::optional(DiskInfo{1000 * GB, 7 * GB}));
        QCOMPARE(changed.count(), 2);
        poller.refresh();
        QCOMPARE(*sessionRefreshes, 2);
        QTest::qWait(20);               // a span in which a reading of the poller's own would start
        QCOMPARE(measures->load(), 1);  // the session measured; the poller did not
    }

    // A fake StatusNotifierWatcher on a private bus comes and goes; the source follows it.
    void trayHostFollowsWatcher() {
        // A bus of our own, so a fake tray watcher can come and go.
        testing::PrivateBus bus;
        if (!bus.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon is not available");
        QDBusConnection ours = bus.connect(QStringLiteral("quillmoor"));
        QVERIFY(ours.isConnected());
        platform::DesktopTrayHostSource source(ours, {}, 0);
        QSignalSpy changed(&source, &platform::TrayHostSource::changed);
        QVERIFY(!source.available());

        QDBusConnection panel = bus.connect(QStringLiteral("panel"));
        QVERIFY(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTRY_VERIFY(source.available());
        QVERIFY(panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTRY_VERIFY(!source.available());
        QCOMPARE(changed.count(), 2);

        // A watcher already running when the source starts is seen at once.
        QVERIFY(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        platform::DesktopTrayHostSource late(ours, {}, 0);
        QVERIFY(late.available());
        QVERIFY(panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTRY_VERIFY(!late.available());
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        QDBusConnection::disconnectFromBus(QStringLiteral("quillmoor"));
    }

    // The item follows the host and the stored mode; the stored mode is never rewritten.
    void trayItemFollowsHostAndMode() {
        auto defaults = platform::UserDefaults::inMemory();
        platform::ManualTrayHostSource host(false);
        auto measures = std::make_shared<std::atomic<int>>(0);
        auto deps = testDeps(measures, "Data", {500 * GB, 81'230'000'000});
        deps.interval = 1h;
        FreeSpace poller(std::move(deps));
        TrayItem tray(*defaults, host, poller);
        QSignalSpy effective(&tray, &TrayItem::effectiveChanged);
        QVERIFY(!tray.effective());
        QVERIFY(!tray.icon());

        host.set(true);
        QVERIFY(tray.effective());
        QVERIFY(tray.icon());
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Quillmoor"));
        poller.start();
        QTRY_COMPARE(tray.icon()->toolTip(), QStringLiteral("Quillmoor, 81.23 GB free"));

        defaults->set(menuBarModeKey, "icon");
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Quillmoor"));
        defaults->set(menuBarModeKey, "off");
        QVERIFY(!tray.effective());
        QVERIFY(!tray.icon());
        defaults->set(menuBarModeKey, "number");
        QVERIFY(tray.effective());

        host.set(false);  // the panel quits
        QVERIFY(!tray.effective());
        QCOMPARE(defaults->stringValue(menuBarModeKey), std::optional<std::string>("number"));
        QCOMPARE(effective.count(), 4);

        QStringList actions;
        for (auto* action : tray.menu()->actions())
            if (!action->isSeparator()) actions << action->text();
        QCOMPARE(actions, (QStringList{"Open Quillmoor", "Scan Now", "Settings…", "Quit Quillmoor"}));
        QSignalSpy scan(&tray, &TrayItem::scanRequested);
        tray.menu()->actions().at(1)->trigger();
        QCOMPARE(scan.count(), 1);
    }

    void iconPictures() {
        const QImage glyph = trayIconImage(QString(), 64, Qt::black);
        // The upper-right quadrant is filled, the lower-left is not.
        QVERIFY(glyph.pixelColor(44, 20).alpha() > 200);
        QVERIFY(glyph.pixelColor(20, 44).alpha() < 20);
        const QImage number = trayIconImage(QStringLiteral("81G"), 64, Qt::black);
        int inked = 0;
        for (int x = 0; x < 64; ++x)
            for (int y = 40; y < 60; ++y) inked += number.pixelColor(x, y).alpha() > 128;
        QVERIFY(inked > 40);
        if (const QByteArray dir = qgetenv("QUILLMOOR_TEST_SHOTS"); !dir.isEmpty()) {
            glyph.save(QString::fromLocal8Bit(dir) + QStringLiteral("/tray-icon-glyph.png"));
            number.save(QString::fromLocal8Bit(dir) + QStringLiteral("/tray-icon-number.png"));
        }
    }

    // The icon in the ink of a light desktop and of a dark one, each laid on a light panel and on
    // a dark one, at the size panels ask for: the glyph and the digits each keep strokes that stand
    // out from the panel (a contrast of 3:1 at least).
    void iconReadsOnLightAndDarkPanels() {
        const auto luminance = [](QColor c) {
            const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const auto contrast = [&](QColor a, QColor b) {
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        const QColor inks[] = {QColor(0x20, 0x20, 0x20), QColor(0xf2, 0xf2, 0xf2)};
        const QColor panels[] = {QColor(0xd6, 0xd6, 0xd6), QColor(0xee, 0xee, 0xee), QColor(0x2b, 0x2b, 0x2b),
                                 QColor(0x10, 0x10, 0x10)};
        for (const QColor& ink : inks) {
            const QImage icon = trayIconImage(QStringLiteral("65G"), 22, ink);
            for (const QColor& panel : panels) {
                QImage shown(icon.size(), QImage::Format_RGB32);
                shown.fill(panel);
                QPainter(&shown).drawImage(0, 0, icon);
                int glyph = 0, digits = 0;
                for (int y = 0; y < 22; ++y)
                    for (int x = 0; x < 22; ++x)
                        if (contrast(shown.pixelColor(x, y), panel) >= 3.0) ++(y < 11 ? glyph : digits);
                const QByteArray where = ink.name().toLatin1() + " on " + panel.name().toLatin1();
                QVERIFY2(glyph >= 15, where.constData());
                QVERIFY2(digits >= 20, where.constData());
            }
        }
    }
};

QTEST_MAIN(MenuBarTest)
#include "tray_test.moc"
