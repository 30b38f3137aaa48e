// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alerts/trashed_app_watcher.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

#include "platform/trash.h"

using namespace quillmoor;

namespace {

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray info(const QByteArray& id, const QByteArray& name) {
    QByteArray out = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
    if (!id.isEmpty()) out += "<key>CFBundleIdentifier</key><string>" + id + "</string>";
    if (!name.isEmpty()) out += "<key>CFBundleName</key><string>" + name + "</string>";
    return out + "</dict></plist>";
}

// Reports arrive on the watcher's queue.
struct Reports {
    std::mutex mutex;
    std::vector<TrashedAppReport> list;
    void add(TrashedAppReport report) {
        std::lock_guard lock(mutex);
        list.push_back(std::move(report));
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return list.size();
    }
    TrashedAppReport at(std::size_t i) {
        std::lock_guard lock(mutex);
        return list.at(i);
    }
};

}  // namespace

class TrashedAppWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        root_ = dir_->filePath(QStringLiteral("Applications"));
        trash_ = dir_->filePath(QStringLiteral("home/.local/share/Trash"));
        home_ = dir_->filePath(QStringLiteral("home"));
        flatpakRoot_ = dir_->filePath(QStringLiteral("flatpak/app"));
        QDir().mkpath(root_);
        QDir().mkpath(trash_ + QStringLiteral("/files"));
        QDir().mkpath(trash_ + QStringLiteral("/info"));
        reports_ = std::make_unique<Reports>();
    }

    // The app goes to the Trash, where an older "Notes.app" already lies: the Trash renames the
    // new one, the ".trashinfo" still names it, and the newer item is the one reported, once.
    void bundleMovedToTheTrashIsReportedOnce() {
        bundle(QStringLiteral("Old/Notes.app"), "org.example.old", "Old Notes");
        bundle(QStringLiteral("Notes.app"), "org.example.Notes", "Notes");
        bundle(QStringLiteral("Helper.app"), "", "Helper");
        const platform::Trash trash(trash_.toStdString());
        QVERIFY(!trash.moveToTrash(root_.toStdString() + "/Old/Notes.app").error);
        auto watcher = started();
        const auto moved = trash.moveToTrash(root_.toStdString() + "/Notes.app");
        QVERIFY(!moved.error);
        QVERIFY(moved.trashed != trash_.toStdString() + "/files/Notes.app");
        QTRY_COMPARE(reports_->size(), 1u);
        QCOMPARE(reports_->at(0), (TrashedAppReport{"org.example.Notes", "Notes", moved.trashed}));

        // More events, and a bundle without an identifier: nothing more.
        QVERIFY(!trash.moveToTrash(root_.toStdString() + "/Helper.app").error);
        watcher->changed();
        watcher->changed();
        QTest::qWait(1500);  // longer than the watcher's latency: a second report would have come
        QCOMPARE(reports_->size(), 1u);
    }

    void deletedOrRenamedIsNotReported() {
        bundle(QStringLiteral("Gone.app"), "org.example.Gone", "Gone");
        bundle(QStringLiteral("Named.app"), "org.example.Named", "Named");
        auto watcher = started();
        QVERIFY(QDir(root_ + QStringLiteral("/Gone.app")).removeRecursively());
        QVERIFY(QDir(root_).rename(QStringLiteral("Named.app"), QStringLiteral("Renamed.app")));
        watcher->changed();
        QTest::qWait(1500);  // longer than the watcher's latency: a late report would have come
        QCOMPARE(reports_->size(), 0u);
    }

    // A Flatpak app removed by the software manager: reported once when its data stays, with the
    // name its desktop file gave; one without data is not.
    void removedFlatpakWithDataIsReported() {
        flatpak("org.example.Paint", "Paint Box");
        flatpak("org.example.Bare", "Bare");
        QDir().mkpath(home_ + QStringLiteral("/.var/app/org.example.Paint/data"));
        auto watcher = started();
        QVERIFY(QDir(flatpakRoot_ + QStringLiteral("/org.example.Paint")).removeRecursively());
        QVERIFY(QDir(flatpakRoot_ + QStringLiteral("/org.example.Bare")).removeRecursively());
        QTRY_COMPARE(reports_->size(), 1u);
        QCOMPARE(reports_->at(0), (TrashedAppReport{"org.example.Paint", "Paint Box",
                                                    flatpakRoot_.toStdString() + "/org.example.Paint"}));
        watcher->changed();
        QTest::qWait(300);  // a span for that pass: a second report would have come
        QCOMPARE(reports_->size(), 1u);
    }

    // A launcher app of the home folder (an AppImage, an app's own folder) moved to the Trash is
    // reported with its desktop id, also when the inventory that followed no longer lists it; one
    // deleted outright is not.
    void launcherAppMovedToTheTrashIsReported() {
        const QString image = home_ + QStringLiteral("/Apps/Sketch.AppImage");
        const QString folder = home_ + QStringLiteral("/tools/ledger");
        const QString deleted = home_ + QStringLiteral("/Apps/Gone.AppImage");
        write(image, "AI");
        write(folder + QStringLiteral("/bin/ledger"), "#!/bin/sh\n");
        write(deleted, "AI");
        auto watcher = started();
        const TrashedAppWatcher::Launcher sketch{"org.example.Sketch", "Sketch", image.toStdString()};
        const TrashedAppWatcher::Launcher ledger{"ledger", "Ledger", folder.toStdString()};
        const TrashedAppWatcher::Launcher gone{"gone", "Gone", deleted.toStdString()};
        watcher->setLaunchers({sketch, ledger, gone});
        const platform::Trash trash(trash_.toStdString());
        const auto movedImage = trash.moveToTrash(image.toStdString());
        QVERIFY(!movedImage.error);
        QVERIFY(QFile::remove(deleted));
        watcher->setLaunchers({ledger});  // listed again before any pass
        const auto movedFolder = trash.moveToTrash(folder.toStdString());
        QVERIFY(!movedFolder.error);
        watcher->changed();
        QTRY_COMPARE(reports_->size(), 2u);
        QCOMPARE(reports_->at(0), (TrashedAppReport{"org.example.Sketch", "Sketch", movedImage.trashed, true}));
        QCOMPARE(reports_->at(1), (TrashedAppReport{"ledger", "Ledger", movedFolder.trashed, true}));
        watcher->changed();
        QTest::qWait(300);  // a span for that pass: a second report would have come
        QCOMPARE(reports_->size(), 2u);
    }

    // Vanished names wait at most 60 s for their Trash item.
    void vanishedNamesAgeOut() {
        bundle(QStringLiteral("Late.app"), "org.example.Late", "Late");
        Date now = Date::now();
        std::mutex clock;
        // Each pass reads the clock as it starts: the clock moves on only once a pass that sees
        // the change has read it.
        int reads = 0;
        auto watcher = started([&] {
            std::lock_guard lock(clock);
            ++reads;
            return now;
        });
        const auto readsNow = [&] {
            std::lock_guard lock(clock);
            return reads;
        };
        QVERIFY(QDir().rename(root_ + QStringLiteral("/Late.app"), dir_->filePath(QStringLiteral("aside.app"))));
        int before = readsNow();
        watcher->changed();
        QVERIFY(testing::waitFor([&] { return readsNow() > before; }));
        {
            std::lock_guard lock(clock);
            now = now.adding(61);
        }
        before = readsNow();
        watcher->changed();
        QVERIFY(testing::waitFor([&] { return readsNow() > before; }));
        const platform::Trash trash(trash_.toStdString());
        QVERIFY(!trash.moveToTrash(dir_->filePath(QStringLiteral("aside.app")).toStdString()).error);
        watcher->changed();
        QTest::qWait(1500);  // longer than the watcher's latency: a late report would have come
        QCOMPARE(reports_->size(), 0u);
    }

private:
    void bundle(const QString& relative, const QByteArray& id, const QByteArray& name) {
        write(root_ + "/" + relative + QStringLiteral("/Contents/Info.plist"), info(id, name));
    }

    void flatpak(const QByteArray& id, const QByteArray& name) {
        const QString app = flatpakRoot_ + "/" + QString::fromLatin1(id);
        const QString deploy = app + QStringLiteral("/x86_64/stable/0123abcd");
        write(deploy + QStringLiteral("/metadata"), "[Application]\nname=" + id + "\ncommand=tool\n");
        write(deploy + QStringLiteral("/export/share/applications/") + QString::fromLatin1(id) +
                  QStringLiteral(".desktop"),
              "[Desktop Entry]\nName=" + name + "\n");
        QVERIFY(::symlink("0123abcd", (app + QStringLiteral("/x86_64/stable/active")).toLocal8Bit().constData()) == 0);
        QVERIFY(::symlink("x86_64/stable", (app + QStringLiteral("/current")).toLocal8Bit().constData()) == 0);
    }

    std::unique_ptr<TrashedAppWatcher> started(std::function<Date()> now = [] { return Date::now(); }) {
        TrashedAppWatcher::Places places{
            {root_.toStdString()}, trash_.toStdString(), {flatpakRoot_.toStdString()}, home_.toStdString()};
        Reports* reports = reports_.get();
        auto watcher = std::make_unique<TrashedAppWatcher>(
            places, [reports](TrashedAppReport report) { reports->add(std::move(report)); }, std::move(now));
        watcher->start();
        watcher->start();
        // The first snapshot: a watcher that never watches fails the checks that follow.
        (void)testing::waitFor([&] { return watcher->watching(); });
        return watcher;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString root_, trash_, home_, flatpakRoot_;
    std::unique_ptr<Reports> reports_;
};

QTEST_MAIN(TrashedAppWatcherTest)
#include "trashed_app_watcher_test.moc"
