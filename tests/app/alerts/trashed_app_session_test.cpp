// SPDX-License-Identifier: GPL-3.0-or-later
// The trashed-app watcher over a running session: an app trashed by hand is recorded with what it
// left and listed again, whatever the notifications.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "app/alerts/session_alerts.h"
#include "platform/trash.h"
#include "test_session.h"

using namespace quillmoor;

namespace {

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A desktop whose notices are allowed, keeping the titles it was asked to show.
class AllowingCenter : public platform::DesktopNotifications {
public:
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<std::optional<QString>> post(platform::DesktopNotification notification) override {
        titles << notification.title;
        co_return std::nullopt;
    }
    QStringList titles;
};

// The AppImage "Sketch" of `home`, with its launcher entry and its settings.
AppInfo sketchIn(const std::string& home) {
    AppInfo app;
    const std::string image = home + "/Apps/Sketch.AppImage";
    app.bundle = AppBundle{image, "org.example.Sketch.desktop", "Sketch", 4096};
    app.bundle.desktop = DesktopFacts{AppSource::appImage,
                                      home + "/.local/share/applications/org.example.Sketch.desktop",
                                      image,
                                      {},
                                      "",
                                      "",
                                      {},
                                      false};
    app.data = {DataLocation{DataLocationKind::preferences, home + "/.config/sketch", 60'000'000}};
    return app;
}

}  // namespace

class TrashedAppSessionTest : public QObject {
    Q_OBJECT

private slots:
    // A launcher app trashed by hand while the session runs: the session records what it left and
    // the apps are asked to be listed again, whether or not notices may be shown; Leftovers then
    // lists its data under its name without a Scan Again.
    void launcherAppTrashedWhileTheSessionRuns_data() {
        QTest::addColumn<bool>("notices");
        QTest::newRow("no notification server") << false;
        QTest::newRow("notices allowed") << true;
    }
    void launcherAppTrashedWhileTheSessionRuns() {
        QFETCH(bool, notices);
        testing::TestSession t(std::function<void(QuillmoorSession::Deps&)>([](QuillmoorSession::Deps& d) {
            d.inventory = [home = d.home](const QuillmoorSession::InventoryRequest&) {
                AppInfo sketch = sketchIn(home);
                std::vector<AppInfo> apps;
                if (QFileInfo::exists(QString::fromStdString(sketch.bundle.path))) apps.push_back(std::move(sketch));
                return std::optional(apps);
            };
        }));
        const AppInfo sketch = sketchIn(t.home);
        write(QString::fromStdString(sketch.bundle.path), "AI");
        write(QString::fromStdString(sketch.bundle.desktop->entry), "[Desktop Entry]\nName=Sketch\n");
        t.book->rules.push_back(testing::rule("appLeftovers", ".config/*", CleanAction::trash, Safety::review));
        QuillmoorSession& session = *t.session;
        t.scan({t.hit("appLeftovers", ".config/sketch", 3'000)});
        QTRY_VERIFY(session.inventoryIsCurrent() && !session.checkingApps());
        QCOMPARE(session.appInventory().size(), 1u);
        QVERIFY(session.leftovers() && session.leftovers()->empty());

        const auto defaults = platform::UserDefaults::inMemory();
        const auto center = notices ? std::make_shared<AllowingCenter>() : nullptr;
        NotificationService service(*defaults, center);
        const NotificationService::Session port = alertSession(session);
        int asked = 0;
        const auto appsChanged = [&] {
            ++asked;
            [[maybe_unused]] auto listing = session.refreshApps();
        };
        TrashedAppWatcher::Places places{{}, t.home + "/.local/share/Trash", {}, t.home};
        TrashedAppWatcher watcher(places, [&](const TrashedAppReport& report) {
            QMetaObject::invokeMethod(
                &service, [&, report] { appTrashed(report, &session, appsChanged, service, port); },
                Qt::QueuedConnection);
        });
        watcher.start();
        QVERIFY(testing::waitFor([&] { return watcher.watching(); }));  // its first look at the Trash
        watcher.setLaunchers(launchersOf(session.appInventory()));      // applied before the pass below

        QVERIFY(!t.trash.moveToTrash(sketch.bundle.path).error);
        watcher.changed();
        QTRY_COMPARE(asked, 1);
        QVERIFY(session.trashedApps().contains("org.example.sketch.desktop"));
        QVERIFY(session.trashedApps().contains("sketch"));
        QTRY_VERIFY(session.appInventory().empty());
        QTRY_VERIFY(session.leftovers() && session.leftovers()->size() == 1u);
        QCOMPARE(session.leftovers()->front().displayName, std::optional<std::string>("Sketch"));
        if (center) QTRY_COMPARE(center->titles, QStringList{QStringLiteral("Sketch left 60 MB behind")});
        QTRY_VERIFY(!session.isBusy());
    }
};

QTEST_MAIN(TrashedAppSessionTest)
#include "trashed_app_session_test.moc"
