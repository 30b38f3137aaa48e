// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a user sees it: the quillmoor executable on a virtual X screen, on a home
// with something to clean, once light and once dark (told by a stand-in settings portal on a bus
// of the test's own). It is driven by keyboard alone (xdotool), through every section, the window
// menu, the clean confirmation and the results; each view is photographed from the screen, saved
// to $QUILLMOOR_TEST_SHOTS, and checked: no light panel in dark mode, no dark panel in light mode,
// and no QML warning in the program's output. A screen reader's listener on the accessibility bus
// (screen_reader.h) follows a clean, a menu and every section: what each dialog is called, where
// the focus goes, how the progress is told, and that nothing off screen comes up.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "private_bus.h"
#include "qml_harness.h"
#include "screen_reader.h"
#include "test_support/ci.h"
#include "test_support/fixture_desktop.h"
#include "test_support/hostile_names.h"
#include "test_support/owned_process.h"
#include "test_support/temp_folder.h"

using quillmoor::testing::Heard;
using quillmoor::testing::PrivateBus;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::ScreenReader;
using quillmoor::testing::waitFor;
using quillmoor::testing::waitForWholeApp;

// The desktop's settings portal as far as the app asks it: the colour scheme, nothing else.
class StandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 0;  // 1 dark, 2 light

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
        return {};
    }
};

namespace {

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;

// The virtual screen, started before this program's own GUI connects to it.
struct VirtualScreen {
    pid_t pid = -1;
    QString display;  // ":N", empty when it did not start

    void start() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const pid_t test = ::getpid();
        pid = ::fork();
        if (pid == 0) {
            // Asked to end, Xvfb removes its socket and lock from /tmp; killed, it would leave them.
            quillmoor::test::endWithParent(test);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string geometry = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
            const int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                ::dup2(devNull, STDOUT_FILENO);
                ::dup2(devNull, STDERR_FILENO);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&waiting, 1, 15'000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display = QStringLiteral(":") + QString::fromStdString(number);
    }
    ~VirtualScreen() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

VirtualScreen* virtualScreen = nullptr;

void writeFile(const QString& path, qint64 bytes, int ageDays = 0) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write a fixture file");
    file.write(QByteArray(int(bytes), 'q'));
    file.close();
    if (ageDays > 0) {
        const time_t then = ::time(nullptr) - time_t(ageDays) * 86'400;
        const utimbuf times{then, then};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
}

// A small home with a little of everything the screens show.
void makeHome(const QString& home) {
    writeFile(home + "/.cache/pip/wheels/numpy.whl", 3'000'000);
    writeFile(home + "/.cache/thumbnails/normal/a1.png", 400'000);
    writeFile(home + "/.cache/fontconfig/cache-7", 250'000);
    writeFile(home + "/.cache/go-build/00/obj", 900'000);
    writeFile(home + "/Downloads/Installer-2.4.pkg", 1'200'000, 120);
    writeFile(home + "/Downloads/holiday.zip", 2'000'000, 200);
    writeFile(home + "/Documents/notes.txt", 40'000);
    writeFile(home + "/Documents/report.pdf", 700'000);
    writeFile(home + "/Pictures/beach.jpg", 1'500'000);
    writeFile(home + "/Music/song.ogg", 800'000);
    writeFile(home + "/Projects/site/node_modules/left-pad/index.js", 600'000, 400);
    writeFile(home + "/Projects/site/package.json", 2'000, 400);
    // Names every screen must show as they are: folders of 1.5 MB each, so the map lists them by
    // name (its list holds folders; loose files only when the scan counts them as large).
    quillmoor::testing::makeHostileFolders(QFile::encodeName(home).toStdString(), 1'500'000);
}

// The launcher's apps of the test's desktop: an AppImage and a program installed in the home, each
// with an icon of ours in a middle tone, so the Apps screen shows apps on any host and every pixel
// the appearance check judges is drawn by us.
void makeApps(const QString& share, const QString& home) {
    QDir().mkpath(share + "/applications");
    const auto app = [&](const QString& id, const QString& name, const QString& program) {
        writeFile(program, 4'000);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile entry(share + "/applications/" + id + ".desktop");
        if (!entry.open(QIODevice::WriteOnly)) qFatal("cannot write a fixture desktop entry");
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" %U\nIcon=%3\n")
                        .arg(name, program, id)
                        .toUtf8());
        entry.close();
        const QString icons = share + "/icons/hicolor/64x64/apps";
        QDir().mkpath(icons);
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(QColor(120, 140, 160));
        if (!icon.save(icons + "/" + id + ".png", "PNG")) qFatal("cannot write a fixture icon");
    };
    app(QStringLiteral("org.example.Sketch"), QStringLiteral("Sketch"), home + "/Apps/Sketch.AppImage");
    app(QStringLiteral("org.example.Ledger"), QStringLiteral("Ledger"), home + "/tools/ledger/bin/ledger");
    writeFile(home + "/.config/ledger/books.db", 300'000);
}

// Rec. 601 luma of each pixel, summed over rows and columns, so any block's mean is four lookups.
struct LumaSums {
    int width = 0, height = 0;
    std::vector<double> sums;  // (width + 1) x (height + 1)

    explicit LumaSums(const QImage& picture) : width(picture.width()), height(picture.height()) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        sums.assign(std::size_t(width + 1) * std::size_t(height + 1), 0.0);
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            double row = 0;
            for (int x = 0; x < width; ++x) {
                row += 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
                at(x + 1, y + 1) = at(x + 1, y) + row;
            }
        }
    }
    double& at(int x, int y) { return sums[std::size_t(y) * std::size_t(width + 1) + std::size_t(x)]; }
    double mean(int x, int y, int w, int h) {
        return (at(x + w, y + h) - at(x, y + h) - at(x + w, y) + at(x, y)) / (w * h);
    }
};

// The first 40 x 20 block (stepped by 4 px) whose mean luma is past `limit` (above it when
// `above`), as "x,y (mean)"; empty when there is none.
QString blockPast(const QImage& picture, double limit, bool above) {
    constexpr int w = 40, h = 20, step = 4;
    LumaSums luma(picture);
    for (int y = 0; y + h <= luma.height; y += step)
        for (int x = 0; x + w <= luma.width; x += step) {
            const double mean = luma.mean(x, y, w, h);
            if (above ? mean > limit : mean < limit)
                return QStringLiteral("%1,%2 (mean luma %3)").arg(x).arg(y).arg(qRound(mean));
        }
    return {};
}

// Lines of the program's output that are QML's warnings and errors (they name a .qml file).
QStringList qmlWarnings(const QString& output) {
    QStringList found;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(".qml:")) || line.startsWith(QLatin1String("QML ")) ||
            line.contains(QLatin1String("qt.qml")))
            found << line;
    return found;
}

// The paths of every finding's items in a stored scan, or "unreadable".
QStringList foundPaths(const QString& scanCache) {
    QFile file(scanCache);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("unreadable: ") + scanCache};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Older caches wrap their contents in "payload".
    const QJsonObject payload = root.contains("payload") ? root.value("payload").toObject() : root;
    if (!payload.contains("findings")) return {QStringLiteral("no findings in ") + scanCache};
    QStringList paths;
    for (const QJsonValue finding : payload.value("findings").toArray())
        for (const QJsonValue item : finding.toObject().value("items").toArray())
            paths << item.toObject().value("path").toVariant().toString();
    return paths;
}

// A helper program of the test (the accessibility bus, its listener), ended with the test.
struct Helper {
    QProcess process;
    ~Helper() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(quillmoor::testing::patientWaitMs)) {
            process.kill();
            process.waitForFinished(quillmoor::testing::patientWaitMs);
        }
    }
};

// The program on the virtual screen, killed at the end when it is still running.
struct RunningApp {
    QProcess process;
    ~RunningApp() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(quillmoor::testing::wholeAppWaitMs);
    }
};

}  // namespace

class LiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!virtualScreen || virtualScreen->display.isEmpty())
            QUILLMOOR_QSKIP_OUTSIDE_CI("Xvfb could not start a virtual screen");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QUILLMOOR_QSKIP_OUTSIDE_CI("xdotool is not installed");
        if (!bus_.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon could not start a private bus");
        QVERIFY2(QFile::exists(QStringLiteral(QUILLMOOR_EXECUTABLE)), QUILLMOOR_EXECUTABLE);
    }

    void everyViewReadsInItsAppearance_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void everyViewReadsInItsAppearance() {
        QFETCH(bool, dark);
        faults_.clear();
        quillmoor::test::TempFolder root;
        QVERIFY(root.isValid());
        const QString home = root.filePath("home");
        makeHome(home);
        makeApps(root.filePath("desktop/share"), home);

        StandInPortal portal;
        portal.colorScheme = dark ? 1 : 2;
        const QString connectionName = dark ? QStringLiteral("portal-dark") : QStringLiteral("portal-light");
        QDBusConnection portalBus = bus_.connect(connectionName);
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        const auto portalGone = qScopeGuard([&] {
            portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            QDBusConnection::disconnectFromBus(connectionName);
        });

        auto env = appEnvironment(root, home);
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        // Qt's and the graphics driver's caches go elsewhere: written under the home's .cache, they
        // would change the cache findings between the scan and the clean.
        env.insert("XDG_CACHE_HOME", root.filePath("cache"));
        env.remove("QT_STYLE_OVERRIDE");
        env.remove("QT_QUICK_CONTROLS_STYLE");
        RunningApp running;
        QProcess& app = running.process;
        QVERIFY2(launch(app, env), qPrintable("the main window did not appear: " + app.errorString()));
        QVERIFY2(focusWindow(), "the main window did not take the keyboard focus");
        // The first scan of the small home ends by storing its results.
        const QString scanCache = home + "/.local/share/Quillmoor/scan-cache.json";
        QVERIFY2(waitForWholeApp([&] { return QFile::exists(scanCache); }), "the first scan did not finish");
        settle(1000);

        const QStringList sections{"overview", "cleanup", "storage", "apps", "large-files", "duplicates", "explore"};
        QImage previous = shoot(sections[0], dark);
        for (int i = 1; i < sections.size(); ++i) {
            QVERIFY(xdotool({"key", "Down"}));
            // A key that did not reach the section list would leave the window as it was.
            QVERIFY2(changes(previous), qPrintable("Down did not open " + sections[i]));
            settle(300);
            previous = shoot(sections[i], dark);
        }
        for (int i = 0; i < 5; ++i) QVERIFY(xdotool({"key", "Up"}));  // back to Cleanup
        settle(600);

        const QImage before = grab();
        QVERIFY(xdotool({"key", "F10"}));
        QVERIFY2(changes(before), "F10 did not open the window menu");
        settle(400);
        shoot("menu", dark);
        QVERIFY(xdotool({"key", "Escape"}));
        settle(400);

        // The window menu button's tool tip: the pointer on "⋯", at the toolbar's right end.
        const int width = before.width() / int(before.devicePixelRatio());
        QVERIFY(xdotool({"mousemove", "--window", window_, QString::number(width - 25), "22"}));
        settle(1200);
        shoot("menu-tooltip", dark);
        QVERIFY(xdotool({"mousemove", QString::number(screenWidth - 4), QString::number(screenHeight - 4)}));

        const QImage ready = grab();
        QVERIFY(xdotool({"key", "ctrl+Return"}));
        QVERIFY2(changes(ready), "Ctrl+Return did not ask to confirm the clean");
        settle(400);
        shoot("clean-confirmation", dark);
        QVERIFY(xdotool({"key", "Return"}));
        QVERIFY2(waitFor([&] { return !QFile::exists(home + "/.cache/pip/wheels/numpy.whl"); }),
                 "Return in the confirmation did not clean");
        settle(2500);  // the results coming in
        shoot("results", dark);

        QVERIFY2(quitByKeys(app), "the app did not quit on Ctrl+Q");
        const QString output = QString::fromLocal8Bit(app.readAll());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, qPrintable(output));
        const QStringList warnings = qmlWarnings(output);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QLatin1Char('\n'))));
    }

    // What a screen reader hears, by keyboard alone: Cleanup's controls and findings by Tab and Down,
    // its confirmation opened and closed by Escape, opened again and confirmed, the clean and its
    // results, then the toast on Overview and every other section. Every stop is heard by its name
    // as it takes the keyboard. A dialog comes up named by its title and described by its message; a
    // closed pop-up gives the focus back to what opened it, and a clean to its results; the progress
    // keeps its name, changes at most about once a second and tells its end once; nothing that is
    // not on screen comes up or takes the focus, over the section switches and the pop-ups; the
    // toast's text comes once, as it shows.
    void aScreenReaderHearsEachStepAsShown() {
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (!QFile::exists(launcher)) QUILLMOOR_QSKIP_OUTSIDE_CI("at-spi2-core is not installed");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) != 0)
            QUILLMOOR_QSKIP_OUTSIDE_CI("python3-pyatspi is not installed");
        quillmoor::test::TempFolder root;
        QVERIFY(root.isValid());
        const QString home = root.filePath("home");
        makeHome(home);
        makeApps(root.filePath("desktop/share"), home);
        // A clean of a few thousand files: long enough for the progress to move many times.
        for (int i = 0; i < 3000; ++i)
            writeFile(home + QStringLiteral("/.cache/go-build/%1/f%2").arg(i % 30).arg(i), 64);
        auto env = appEnvironment(root, home);
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_CACHE_HOME", root.filePath("cache"));

        // The accessibility bus, found through the private session bus, and the listener on it. They
        // read the machine's own settings schemas, not the fixture desktop's.
        auto helpers = QProcessEnvironment::systemEnvironment();
        helpers.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        helpers.insert("DISPLAY", virtualScreen->display);
        helpers.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        Helper bus;
        bus.process.setProcessEnvironment(helpers);
        bus.process.setProcessChannelMode(QProcess::MergedChannels);
        quillmoor::test::endWithThisProgram(bus.process);
        bus.process.start(launcher, {"--launch-immediately"});
        QVERIFY2(bus.process.waitForStarted(quillmoor::testing::patientWaitMs), "at-spi-bus-launcher did not start");
        QDBusConnection asking = bus_.connect(QStringLiteral("a11y-asking"));
        const auto asked = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("a11y-asking")); });
        QVERIFY2(
            waitFor([&] { return asking.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); }),
            qPrintable("at-spi-bus-launcher did not offer the accessibility bus: " +
                       QString::fromLocal8Bit(bus.process.readAll())));
        ScreenReader reader;
        QVERIFY2(reader.start(helpers), qPrintable("the listener did not start: " + reader.transcript()));

        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        RunningApp running;
        QProcess& app = running.process;
        QVERIFY2(launch(app, env), qPrintable("the main window did not appear: " + app.errorString()));
        QVERIFY2(focusWindow(), "the main window did not take the keyboard focus");
        const QString scanCache = home + "/.local/share/Quillmoor/scan-cache.json";
        QVERIFY2(waitForWholeApp([&] { return QFile::exists(scanCache); }), "the first scan did not finish");
        QVERIFY2(reader.catchUp(), "the listener did not catch up");

        // Each step: keys, then the state heard that says they were handled, then all the app said
        // by then. Faults are told at the end, also when a step fails.
        QStringList faults;
        const auto told = qScopeGuard([&] {
            faults.removeDuplicates();
            for (const QString& fault : std::as_const(faults)) qWarning().noquote() << fault;
            // All the listener heard, for a failure's reader.
            if (!faults.isEmpty() || QTest::currentTestFailed())
                qWarning().noquote() << "the listener heard:\n" + reader.transcript();
        });
        // Only what comes after the state is judged: before it, the screen may still have been shown.
        const auto step = [&](const QStringList& keys, const quillmoor::testing::HeardTest& handled) {
            const qsizetype from = reader.count();
            if (!xdotool(QStringList{"key"} + keys) || !reader.waitHeard(from, handled) || !reader.catchUp())
                return false;
            faults << reader.offScreen(reader.indexOf(from, handled), keys.join(QLatin1Char(' ')));
            return true;
        };
        const auto sectionNamed = [](const Heard& h) {
            return h.role == QLatin1String("heading") && h.is("object:property-change:accessible-name");
        };
        const auto popUp = [](int showing) {
            return [showing](const Heard& h) {
                return h.is("object:state-changed:showing") && h.detail == showing &&
                       (h.role == QLatin1String("dialog") || h.role == QLatin1String("alert") ||
                        h.role == QLatin1String("menu") || h.role == QLatin1String("popup menu"));
            };
        };
        const auto focused = [](const Heard& h) { return h.is("object:state-changed:focused") && h.detail == 1; };
        // A pop-up closed by Escape gives the focus back to `opener`.
        const auto closesOnto = [&](const QString& what, const QString& opener) {
            const qsizetype from = reader.count();
            if (!step({"Escape"}, popUp(0))) return false;
            // The keyboard goes back once the pop-up has gone: wait until it is heard arriving.
            const auto back = [&](const Heard& h) { return focused(h) && h.name == opener; };
            if (!reader.waitHeard(from, back) || !reader.catchUp())
                faults << "after " + what + " closed, the focus never came back to " + opener;
            const ScreenReader::Focus focus = reader.focus();
            if (!focus.onScreen || !focus.focused || focus.name != opener)
                faults << "after " + what + " closed, the focus is on " + focus.text() + ", not on " + opener;
            return true;
        };

        QVERIFY2(step({"Down"}, sectionNamed), qPrintable("Down did not open Cleanup:\n" + reader.transcript()));
        const QList<Heard> cleanButtons = reader.all(0, [](const Heard& h) {
            return h.role == QLatin1String("push button") && h.name.startsWith(QLatin1String("Clean ")) &&
                   h.name.endsWith(QStringLiteral("…"));
        });
        QVERIFY2(!cleanButtons.isEmpty(), qPrintable("no Clean button was heard:\n" + reader.transcript()));
        const QString cleanButton = cleanButtons.last().name;

        // Tab through Cleanup's controls to its findings: each stop is heard by its name as it takes
        // the keyboard, the findings list by the row its keys act on, and Down by the next row.
        const auto rowFocused = [&](const Heard& h) { return focused(h) && h.role == QLatin1String("list item"); };
        for (int presses = 0;; ++presses) {
            const qsizetype at = reader.count();
            const QString left = reader.focus().text();
            if (presses == 12 || !step({"Tab"}, focused)) {
                faults << "Tab from " + left + " was heard as nothing";
                break;
            }
            const Heard took = reader.first(at, focused);
            if (took.name.isEmpty()) faults << "Tab reached " + took.shown() + ", which has no name";
            if (took.role == QLatin1String("list item")) break;
            if (took.role == QLatin1String("list")) {
                if (!reader.waitHeard(at, rowFocused) || !reader.catchUp())
                    faults << "the findings list took the keyboard, but none of its rows was heard";
                break;
            }
        }
        const QString firstRow = reader.focus().name;
        if (!step({"Down"}, rowFocused) || reader.focus().name == firstRow)
            faults << "Down in the findings list was heard as " + reader.focus().text() + ", not as the next row";

        // The confirmation, by its title and message, closed by Escape, then opened again and confirmed.
        const QString title = cleanButton.chopped(1) + QLatin1Char('?');  // "Clean 3.4 MB…": "Clean 3.4 MB?"
        qsizetype from = reader.count();
        QVERIFY2(step({"ctrl+Return"}, popUp(1)),
                 qPrintable("Ctrl+Return did not open the confirmation:\n" + reader.transcript()));
        const Heard dialog = reader.first(from, popUp(1));
        if (dialog.name != title || dialog.description.isEmpty())
            faults << QStringLiteral("the confirmation came up as %1, not \"%2\" with its message")
                          .arg(dialog.shown(), title);
        QVERIFY2(closesOnto("the confirmation", cleanButton), "Escape did not close the confirmation");
        QVERIFY2(step({"ctrl+Return"}, popUp(1)), "Ctrl+Return did not open the confirmation again");
        from = reader.count();
        QVERIFY2(step({"Return"},
                      [](const Heard& h) {
                          return h.role == QLatin1String("heading") && h.name.startsWith(QLatin1String("Freed "));
                      }),
                 qPrintable("Return in the confirmation did not clean:\n" + reader.transcript()));
        QVERIFY2(!QFile::exists(home + "/.cache/pip/wheels/numpy.whl"), "the clean left what it said it freed");
        faults << reader.progressFaults(from);
        const ScreenReader::Focus results = reader.focus();
        if (!results.onScreen || !results.focused ||
            !(results.name.startsWith(QLatin1String("Freed ")) || results.name == QLatin1String("Undo") ||
              results.name == QLatin1String("Review what's left")))
            faults << "after the clean, the focus is on " + results.text() + ", not on the results";

        // Back by Shift+Tab to the window's menu, opened and closed, then on to the sections.
        for (int presses = 0; reader.focus().name != QLatin1String("Menu"); ++presses)
            QVERIFY2(presses < 8 && step({"shift+Tab"}, focused), "Shift+Tab did not reach the window's menu");
        from = reader.count();
        QVERIFY2(step({"space"}, popUp(1)),
                 qPrintable("Space did not open the window's menu:\n" + reader.transcript()));
        if (reader.first(from, popUp(1)).name.isEmpty()) faults << QStringLiteral("the window's menu has no name");
        QVERIFY2(closesOnto("the window's menu", QStringLiteral("Menu")), "Escape did not close the window's menu");
        while (reader.focus().name != QLatin1String("Settings"))
            QVERIFY2(step({"shift+Tab"}, focused), "Shift+Tab did not reach Settings");

        // Overview, where the toast shows, then every other section in turn.
        from = reader.count();
        QVERIFY2(step({"shift+Tab", "Up"}, sectionNamed), "Up did not open Overview");
        const auto toast = [](const Heard& h) {
            return h.role == QLatin1String("alert") &&
                   (h.name.startsWith(QLatin1String("Freed ")) || h.name.startsWith(QLatin1String("Moved "))) &&
                   (h.is("object:property-change:accessible-name") ||
                    (h.is("object:state-changed:showing") && h.detail == 1));
        };
        QVERIFY2(reader.waitHeard(from, toast), qPrintable("the toast was never heard:\n" + reader.transcript()));
        for (int section = 0; section < 6; ++section)
            QVERIFY2(step({"Down"}, sectionNamed),
                     qPrintable(QStringLiteral("Down did not open section %1").arg(section + 2)));
        QVERIFY2(quitByKeys(app), "the app did not quit on Ctrl+Q");

        const QList<Heard> toastHeard = reader.all(from, toast);
        if (toastHeard.size() != 1 || !toastHeard.first().is("object:property-change:accessible-name"))
            faults << QStringLiteral("the toast's text was heard %1 times, first as %2")
                          .arg(toastHeard.size())
                          .arg(toastHeard.isEmpty() ? QString() : toastHeard.first().type);
        QVERIFY2(faults.isEmpty(), "what a screen reader heard was wrong: each fault follows");
    }

    // Whatever the program itself writes under a new, empty home (the graphics driver's and Qt's
    // shader caches, the sound theme's cache) is never offered back: two runs, so the second
    // run's scan sees all the first one wrote.
    void anEmptyHomeOffersNothing() {
        quillmoor::test::TempFolder root;
        QVERIFY(root.isValid());
        const QString home = root.filePath("home");
        QVERIFY(QDir().mkpath(home));
        auto env = appEnvironment(root, home);
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR",
              "QT_DISABLE_SHADER_DISK_CACHE", "QSG_RHI_PIPELINE_CACHE_SAVE", "QSG_RHI_PIPELINE_CACHE_LOAD"})
            env.remove(name);
        const QString scanCache = home + "/.local/share/Quillmoor/scan-cache.json";
        for (int run = 0; run < 2; ++run) {
            QFile::remove(scanCache);
            RunningApp running;
            QProcess& app = running.process;
            QVERIFY2(launch(app, env), qPrintable("the main window did not appear: " + app.errorString()));
            QVERIFY2(waitForWholeApp([&] { return QFile::exists(scanCache); }), "the scan did not finish");
            // An optimised build can finish this small scan before the window takes keys.
            QVERIFY2(quitByKeys(app), qPrintable(QStringLiteral("run %1: the app did not quit on Ctrl+Q: ").arg(run) +
                                                 QString::fromLocal8Bit(app.readAll())));
        }
        const QStringList found = foundPaths(scanCache);
        QVERIFY2(found.isEmpty(), qPrintable("offered on an empty home: " + found.join(", ")));
    }

private:
    // The program's environment: `home` as its home, a runtime folder and a desktop (its apps,
    // packages and Flatpak installation) of its own under `root`, the virtual screen and the
    // private bus.
    QProcessEnvironment appEnvironment(const quillmoor::test::TempFolder& root, const QString& home) const {
        QDir().mkpath(root.filePath("runtime"));
        QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        quillmoor::test::useFixtureDesktop(env, root.filePath("desktop"));
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        env.insert("DISPLAY", virtualScreen->display);
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The graphics driver a real screen loads keeps allocations the leak checker cannot name.
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
        return env;
    }

    // Starts the program in `env` and waits for its main window (window_); false when either fails.
    bool launch(QProcess& app, const QProcessEnvironment& env) {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        quillmoor::test::endWithThisProgram(app);
        app.start(QStringLiteral(QUILLMOOR_EXECUTABLE), {});
        if (!app.waitForStarted(quillmoor::testing::wholeAppWaitMs)) return false;
        window_ = waitForWindow();
        return !window_.isEmpty();
    }

    // Runs xdotool once; false when it failed or did not end within the patient bound.
    bool xdotool(const QStringList& arguments) {
        QProcess tool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", virtualScreen->display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        // The portal answers on this thread's loop while the tool runs.
        const bool ended = waitFor([&] { return tool.state() == QProcess::NotRunning; });
        if (!ended) {
            tool.kill();
            tool.waitForFinished();
        }
        output_ = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        return ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // Gives the main window the keyboard focus, asking again until it has it (within a whole
    // program's bound): a window just mapped, or busy starting, may not take it at the first asking.
    bool focusWindow() {
        return waitForWholeApp([&] { return xdotool({"windowfocus", "--sync", window_}); });
    }

    // Presses Ctrl+Q in the main window until the app has gone, within a whole program's bound (a
    // sanitized exit checks for leaks): a key sent before the window takes keys is lost, and one
    // more Ctrl+Q to a quitting app does nothing.
    bool quitByKeys(QProcess& app) {
        return waitForWholeApp([&] {
            if (app.state() == QProcess::NotRunning) return true;
            if (xdotool({"windowfocus", "--sync", window_})) xdotool({"key", "ctrl+q"});
            return app.waitForFinished(1'000);
        });
    }

    // The main window's id, once it shows (within a whole program's bound); empty when it does not.
    QString waitForWindow() {
        QString found;
        (void)waitForWholeApp([&] {
            if (xdotool({"search", "--onlyvisible", "--name", "^Quillmoor$"}) && !output_.isEmpty())
                found = output_.section(QLatin1Char('\n'), 0, 0);
            return !found.isEmpty();
        });
        return found;
    }

    // Whether the window comes to differ from `from` within the patient bound (a busy program
    // answers late).
    bool changes(const QImage& from) {
        return waitFor([&] { return grab() != from; });
    }

    // Waits `atLeast` ms, then until the window stops changing (animations ended), at most 10 s.
    void settle(int atLeast) {
        QTest::qWait(atLeast);
        QImage last = grab();
        for (int still = 0, tries = 0; still < 2 && tries < 40; ++tries) {
            QTest::qWait(250);
            QImage now = grab();
            still = now == last ? still + 1 : 0;
            last = std::move(now);
        }
    }

    // The main window as on the screen.
    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(window_.toULongLong()).toImage(); }

    // The main window, saved and checked for its appearance.
    QImage shoot(const QString& view, bool dark) {
        const QImage picture = grab();
        if (picture.isNull()) {
            faults_ << view + ": no picture";
            return picture;
        }
        QmlHarness::save(picture, QStringLiteral("live"), view, dark);
        // Dark: no light panel (a control or menu drawn in the light palette); light: no dark one.
        const QString block = dark ? blockPast(picture, 200, true) : blockPast(picture, 60, false);
        if (!block.isEmpty())
            faults_ << QStringLiteral("%1 (%2): a %3 40x20 block at %4")
                           .arg(view, dark ? "dark" : "light", dark ? "light" : "dark", block);
        return picture;
    }

    PrivateBus bus_;
    QString window_;
    QString output_;
    QStringList faults_;
};

int main(int argc, char** argv) {
    // The screen first: this program reads the app's pixels back from it.
    VirtualScreen screen;
    screen.start();
    virtualScreen = &screen;
    if (!screen.display.isEmpty()) {
        qputenv("DISPLAY", screen.display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    LiveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "live_test.moc"
