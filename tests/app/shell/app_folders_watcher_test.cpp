// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/app_folders_watcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "test_support/scoped_variable.h"

using namespace quillmoor;

class AppFoldersWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // The launcher's folders, then the Flatpak installations' exports and the Snap folder, once each.
    void theDesktopsFolders() {
        const test::ScopedVariable dataHome("XDG_DATA_HOME", "/h/.local/share");
        const test::ScopedVariable dataDirs("XDG_DATA_DIRS", "/usr/share:/var/lib/flatpak/exports/share:/usr/share");
        const test::ScopedVariable userFlatpak("FLATPAK_USER_DIR", "/h/.local/share/flatpak");
        const test::ScopedVariable systemFlatpak("FLATPAK_SYSTEM_DIR", std::nullopt);
        QCOMPARE(AppFoldersWatcher::desktopFolders(),
                 (std::vector<std::string>{"/h/.local/share/applications", "/usr/share/applications",
                                           "/var/lib/flatpak/exports/share/applications",
                                           "/h/.local/share/flatpak/exports/share/applications",
                                           "/var/lib/snapd/desktop/applications"}));
    }

    // The folders a gone app's program was in are followed too, in place of the previous ones: a
    // program downloaded again there lists the apps again.
    void extraFoldersAreFollowedTooAndReplaced() {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString launcher = root + "/applications";
        const QString programs = root + "/Applications";
        const QString other = root + "/bin";
        for (const auto& folder : {launcher, programs, other}) QVERIFY(QDir().mkpath(folder));
        int calls = 0;
        AppFoldersWatcher watcher({launcher.toStdString()}, [&calls] { ++calls; });
        watcher.start();
        watcher.setExtraFolders({programs.toStdString(), launcher.toStdString()});
        QCOMPARE(watcher.watched(), (QStringList{programs, launcher}));
        watcher.noticeChange(programs);
        watcher.flush();
        QCOMPARE(calls, 1);
        watcher.setExtraFolders({other.toStdString()});
        QCOMPARE(watcher.watched(), (QStringList{launcher, other}));
        watcher.noticeChange(programs);
        QVERIFY(!watcher.pending());
        watcher.setExtraFolders({});
        QCOMPARE(watcher.watched(), QStringList{launcher});
    }

    // Where gone apps' programs would be back: a program's own folder; for an AppImage, also every
    // folder of the home that holds programs, the desktop's Downloads and Desktop folders (as
    // "user-dirs.dirs" names them, and by their English names) and the folders the last scan saw
    // AppImages in, where a copy of it keeps its data in use. Each once, never the home itself.
    void theFoldersGoneProgramsWouldBeBackIn() {
        QTemporaryDir config;
        QFile dirs(config.path() + "/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        dirs.close();
        const test::ScopedVariable configHome("XDG_CONFIG_HOME", config.path().toStdString());
        const auto gone = [](const char* program) {
            TrashedApp app{"App", Date::fromUnix(0)};
            if (program) app.program = program;
            return app;
        };
        const std::map<std::string, TrashedApp> trashed{{"inkpot", gone("/h/Tools/Inkpot-2.1.AppImage")},
                                                        {"paint", gone("/h/Apps/paint/paint")},
                                                        {"tune", gone("/h/tune")},
                                                        {"copy", gone("/h/bin/Inkpot.AppImage")},
                                                        {"sketch", gone(nullptr)}};
        QCOMPARE(AppFoldersWatcher::programFolders(trashed, "/h", {"/h/Stuff", "/h/bin"}),
                 (std::vector<std::string>{"/h/bin", "/h/Applications", "/h/.local/bin", "/h/Telechargements",
                                           "/h/Desktop", "/h/Downloads", "/h/Stuff", "/h/Tools", "/h/Apps/paint"}));
        QVERIFY(AppFoldersWatcher::programFolders({{"tune", gone("/h/tune")}}, "/h").empty());
    }

    // A change in a watched folder calls once its burst settles; an ancestor's change only
    // re-aims the watch until the folder itself appears.
    void changesAreCoalescedAndMissingFoldersAwaited() {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString present = root + "/a/applications";
        const QString missing = root + "/b/applications";
        QVERIFY(QDir().mkpath(present));
        int calls = 0;
        AppFoldersWatcher watcher({present.toStdString(), missing.toStdString()}, [&calls] { ++calls; });
        watcher.start();
        watcher.start();
        QCOMPARE(watcher.watched(), (QStringList{root, present}));

        watcher.noticeChange(present);
        watcher.noticeChange(present);
        watcher.noticeChange(present);
        QVERIFY(watcher.pending());
        watcher.flush();
        QCOMPARE(calls, 1);
        watcher.flush();
        QCOMPARE(calls, 1);

        // Something else in the ancestor: nothing to list again.
        QVERIFY(QDir().mkpath(root + "/unrelated"));
        watcher.noticeChange(root);
        QVERIFY(!watcher.pending());
        QVERIFY(QDir().mkpath(root + "/b"));
        watcher.noticeChange(root);
        QVERIFY(!watcher.pending());
        QCOMPARE(watcher.watched(), (QStringList{root + "/a/applications", root + "/b"}));
        QVERIFY(QDir().mkpath(missing));
        watcher.noticeChange(root + "/b");
        QVERIFY(watcher.pending());
        watcher.flush();
        QCOMPARE(calls, 2);
        QCOMPARE(watcher.watched(), (QStringList{present, missing}));

        // The folder goes away again: watched through its parent, and counted.
        QVERIFY(QDir(root + "/b").removeRecursively());
        watcher.noticeChange(missing);
        QVERIFY(watcher.pending());
        watcher.flush();
        QCOMPARE(calls, 3);
        QCOMPARE(watcher.watched(), (QStringList{root, present}));

        // An app that went elsewhere (trashed by hand) settles with the folders' own changes.
        watcher.noticeAppsChanged();
        watcher.noticeChange(present);
        QVERIFY(watcher.pending());
        watcher.flush();
        QCOMPARE(calls, 4);
    }

    // The file events themselves reach it: an entry written into a watched folder.
    void aNewEntryIsNoticed() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/applications";
        QVERIFY(QDir().mkpath(folder));
        int calls = 0;
        AppFoldersWatcher watcher({folder.toStdString()}, [&calls] { ++calls; });
        watcher.start();
        QFile entry(folder + "/org.example.Paint.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Paint\nExec=paint\n");
        entry.close();
        // Heard, and pending until its burst settles, which a busy machine may let it do by itself
        // before the test looks.
        QTRY_VERIFY(watcher.pending() || calls > 0);
        watcher.flush();
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(AppFoldersWatcherTest)
#include "app_folders_watcher_test.moc"
