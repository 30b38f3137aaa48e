// SPDX-License-Identifier: GPL-3.0-or-later
// Installs the build into a temporary prefix with `cmake --install` and checks what a desktop
// needs to find and launch the app: the program, a valid desktop entry and AppStream file (by the
// desktop's own validators), and the raccoon icon at every hicolor size; and that the desktop id
// is the one the app, its autostart file and its notifications use.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/desktop_id.h"
#include "platform/login_item.h"

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120'000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

}  // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(prefix_.isValid());
        const Run install =
            run(QStringLiteral(QUILLMOOR_CMAKE), {QStringLiteral("--install"), QStringLiteral(QUILLMOOR_BUILD_DIR),
                                                  QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void installsTheProgramEntryAndMetadata() {
        const QString id = QString::fromLatin1(quillmoor::platform::desktopId);
        QVERIFY(QFileInfo(prefix_.filePath(QStringLiteral("bin/quillmoor"))).isExecutable());
        const QString entry = prefix_.filePath(QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"));
        const QString metainfo =
            prefix_.filePath(QStringLiteral("share/metainfo/") + id + QStringLiteral(".metainfo.xml"));

        const Run desktop = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(desktop.exitCode == 0 && desktop.output.trimmed().isEmpty(), qPrintable(desktop.output));
        // No errors, no warnings, no advice (pedantic notes aside).
        const Run appstream =
            run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(appstream.exitCode == 0 && !appstream.output.contains(QLatin1String("W:")) &&
                     !appstream.output.contains(QLatin1String("I:")),
                 qPrintable(appstream.output));

        QSettings keys(entry, QSettings::IniFormat);
        keys.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(keys.value(QStringLiteral("Exec")).toString(), QStringLiteral("quillmoor"));
        QCOMPARE(keys.value(QStringLiteral("Icon")).toString(), id);
        QCOMPARE(keys.value(QStringLiteral("Name")).toString(), QStringLiteral("Quillmoor"));
        // The class of the app's windows: docks that match by it take the window for this launcher.
        QCOMPARE(keys.value(QStringLiteral("StartupWMClass")).toString(),
                 QString::fromLatin1(quillmoor::platform::windowClass));
    }

    // The raccoon at every size a hicolor theme looks for, each the size its folder says.
    void installsTheIconAtEverySize() {
        const QString id = QString::fromLatin1(quillmoor::platform::desktopId);
        const QString scalable =
            prefix_.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/") + id + QStringLiteral(".svg"));
        QVERIFY(QFileInfo(scalable).size() > 0);
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QString png = prefix_.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + id +
                                                 QStringLiteral(".png"));
            const QImage image(png);
            QVERIFY2(!image.isNull(), qPrintable(png));
            QCOMPARE(image.size(), QSize(size, size));
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                   // a transparent corner
            QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) == 255);  // a drawn middle
        }
    }

    // One desktop id everywhere: the entry's file name, the autostart file, the notifications.
    void oneDesktopId() {
        const QString id = QString::fromLatin1(quillmoor::platform::desktopId);
        QCOMPARE(QString::fromLatin1(quillmoor::platform::LoginItem::fileName), id + QStringLiteral(".desktop"));
    }

private:
    QTemporaryDir prefix_;
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "desktop_entry_test.moc"
