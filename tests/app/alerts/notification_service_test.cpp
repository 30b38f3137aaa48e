// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alerts/notification_service.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include "private_bus.h"
#include "settled.h"
#include "test_support/ci.h"

using namespace quillmoor;
using quillmoor::testing::delivered;
using quillmoor::testing::FakeNotificationServer;
using quillmoor::testing::PrivateBus;
using Destination = AlertRouter::Destination;

// Runs a NotificationService against a fake notification server on a private bus and looks at
// which notices arrive and where the answers to them lead. Each test changes the fake session, the
// disk or the clock, waits for the service's coroutine and then reads the server's list of posts.
// The session and the environment are mostly callbacks onto the fixture's fields, so a changed
// field counts from the service's next call. init() builds the fakes before the service that uses
// them, and cleanup() takes the service away first.
Q_DECLARE_METATYPE(std::optional<AlertRouter::Destination>)

namespace {

// 2026-12-14 is a Monday; the test runs in UTC.
Date mondayAt(int hour) {
    return Date::fromUnix(double(QDateTime(QDate(2026, 12, 14), QTime(hour, 0), QTimeZone::utc()).toSecsSinceEpoch()));
}

// The session as the service sees it, with values a test sets.
struct FakeSession {
    bool summary = true;
    std::string home;
    std::int64_t reclaimable = 0;
    std::optional<Growth> growth;
    std::vector<AppInfo> inventory;
    SizeNode tree;
    std::map<std::string, Date> uninstalled;
    // Made anew with each FakeSession, so init() gives every test queues of its own.
    std::shared_ptr<ScanQueues> scanQueues = std::make_shared<ScanQueues>();

    // The callbacks hold `this` and read the fields when the service asks, so the FakeSession must
    // outlive every use of the port. The inventory and the tree are copied at each such call: a
    // snapshot the service already holds does not change when a test edits the fields afterwards.
    NotificationService::Session port() {
        return {[this] { return summary; },
                [this] { return home; },
                [this] { return reclaimable; },
                [this] { return growth; },
                [this] { return std::make_shared<const std::vector<AppInfo>>(inventory); },
                [this] { return std::make_shared<const SizeNode>(tree); },
                [this] { return uninstalled; },
                scanQueues};
    }
};

}  // namespace

// The bus and the home folder last for the whole run, so folders that one test makes under home_
// are still there for the next. The other fakes are replaced or reset by init().
class NotificationServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The test's dates are built in UTC, so local time has to be UTC too for ten o'clock to
        // mean the same hour on both sides. tzset makes the C library take up the changed
        // variable.
        qputenv("TZ", "UTC");
        tzset();
        if (!bus_.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon is not available");
    }

    void init() {
        // Made anew for each test, so nothing stored by one reaches the next.
        defaults_ = platform::UserDefaults::inMemory();
        // The number is raised only here and used again for the client below, so both connections
        // get names that no earlier test has used.
        server_ = std::make_unique<FakeNotificationServer>(bus_, QStringLiteral("server%1").arg(++round_));
        QVERIFY(server_->registered());
        clientBus_ = bus_.connect(QStringLiteral("client%1").arg(round_));
        client_ = std::make_shared<platform::DBusNotifications>(clientBus_);
        disk_ = DiskInfo{1000, 50};  // 5 % free
        diskReads_ = 0;
        now_ = mondayAt(10);
        NotificationService::Environment environment;
        environment.now = [this] { return now_; };
        environment.disk = [this](const std::string&) {
            ++diskReads_;
            return disk_;
        };
        service_ = std::make_unique<NotificationService>(*defaults_, client_, environment);
        opened_ = 0;
        // Counted, so that a test can tell an answer that opens something from one that leads
        // nowhere.
        service_->router().openMain = [this] { ++opened_; };
        QVERIFY(home_.isValid());
        session_ = FakeSession{};
        session_.home = home_.path().toStdString();
    }

    void cleanup() {
        // The service goes before the client and the server it talks through. It must also be gone
        // before the next init(), which replaces the defaults it was built on first of all.
        service_.reset();
        client_.reset();
        server_.reset();
    }

    // The disk is nearly full here as well, so the test shows that the check ends before reading
    // it. The low-disk alert must stay armed for a later check.
    void beforeAScanNothingIsMeasured() {
        session_.summary = false;
        QCoro::waitFor(service_->check(session_.port()));
        QCOMPARE(diskReads_, 0);
        QVERIFY(server_->posts.empty());
        QVERIFY(service_->scheduler().lowDisk().armed);
    }

    // Both notices fall due in the same check and must arrive in this order: the disk is at 5 %
    // free from init(), and the weekly notice is turned on here.
    void lowDiskThenWeeklyInOneCheck() {
        auto settings = service_->scheduler().settings();
        settings.weekly = true;
        service_->scheduler().setSettings(settings);
        session_.reclaimable = 6'000'000'000;
        // "Zero" has not grown and "Later" grew by 5 bytes, so the notice must name Downloads,
        // which is neither the first entry nor the last.
        session_.growth = Growth{1, {{"Zero", 0}, {"Downloads", 2'000'000'000}, {"Later", 5}}};
        QCoro::waitFor(service_->check(session_.port()));
        QCOMPARE(server_->posts.size(), 2u);
        QCOMPARE(server_->posts[0].title, QStringLiteral("Your disk is almost full"));
        QCOMPARE(server_->posts[0].body,
                 QStringLiteral("Only 50 bytes left. Quillmoor found 6 GB you can safely get back."));
        // The list alternates keys and labels. The key is what comes back as the answer, and
        // "default" stands for a click on the notice itself.
        QCOMPARE(server_->posts[0].actions, (QStringList{"default", "Open", "review", "Review", "later", "Later"}));
        QCOMPARE(server_->posts[1].title, QStringLiteral("Weekly space check"));
        QCOMPARE(server_->posts[1].body, QString::fromUtf8("Downloads grew 2 GB this week · 6 GB can be reclaimed."));
        QCOMPARE(server_->posts[1].actions, (QStringList{"default", "Open", "open", "Open Quillmoor"}));

        // A later week's notice replaces the one still showing.
        const uint weekly = server_->posts[1].id;
        // Seven days on it is Monday again, at the same hour. The disk is still at 5 % free, yet
        // only one post is added: the low-disk notice is not repeated.
        now_ = now_.adding(7 * 86400);
        // Without growth figures the text loses its first half and keeps only the reclaimable
        // amount.
        session_.growth.reset();
        QCoro::waitFor(service_->check(session_.port()));
        QCOMPARE(server_->posts.size(), 3u);
        QCOMPARE(server_->posts[2].replaces, weekly);
        QCOMPARE(server_->posts[2].body, QStringLiteral("6 GB can be reclaimed."));
    }

    void answersLeadWhereTheyShould_data() {
        QTest::addColumn<int>("notice");  // 0 low disk, 1 weekly, 2 cleaned, 3 leftovers
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::optional<Destination>>("destination");
        // An empty destination means that the answer must lead nowhere.
        const std::optional<Destination> none;
        QTest::newRow("low disk body") << 0 << "default" << std::optional(Destination::cleanup());
        QTest::newRow("low disk Review") << 0 << "review" << std::optional(Destination::cleanup());
        QTest::newRow("low disk Later") << 0 << "later" << none;
        QTest::newRow("weekly body") << 1 << "default" << std::optional(Destination::overview());
        QTest::newRow("weekly Open") << 1 << "open" << std::optional(Destination::overview());
        QTest::newRow("cleaned body") << 2 << "default" << std::optional(Destination::cleanup());
        QTest::newRow("leftovers body") << 3 << "default" << std::optional(Destination::leftovers("com.Example.Notes"));
        QTest::newRow("leftovers Clean up")
            << 3 << "cleanUp" << std::optional(Destination::leftovers("com.Example.Notes"));
        QTest::newRow("leftovers Keep") << 3 << "keep" << none;
        // Begins with the known key "review", so matching keys by their beginning would show up
        // here.
        QTest::newRow("unknown action") << 0 << "reviewX" << none;
    }
    void answersLeadWhereTheyShould() {
        QFETCH(int, notice);
        QFETCH(QString, action);
        QFETCH(std::optional<Destination>, destination);
        // Each case posts exactly one notice, which the count after the switch confirms before
        // that notice is answered.
        switch (notice) {
            case 0:
                QCoro::waitFor(service_->check(session_.port()));
                break;
            case 1: {
                auto settings = service_->scheduler().settings();
                settings.weekly = true;
                service_->scheduler().setSettings(settings);
                // With 90 % free the low-disk notice stays away, so the weekly one is the only
                // post.
                disk_ = DiskInfo{1000, 900};
                session_.reclaimable = 5'000'000'000;
                QCoro::waitFor(service_->check(session_.port()));
                break;
            }
            case 2: {
                // The title adds both amounts, 2 MB and 3 MB, to 5 MB, while the text calls only
                // the deleted 2 MB freed.
                CleanReport report;
                report.deletedBytes = 2'000'000;
                report.trashedBytes = 3'000'000;
                QCoro::waitFor(service_->cleaned(report));
                QCOMPARE(server_->posts.back().title, QStringLiteral("Quillmoor cleaned 5 MB"));
                QCOMPARE(server_->posts.back().body, QString::fromUtf8("Freed 2 MB · 3 MB moved to Trash"));
                QCOMPARE(server_->posts.back().actions, (QStringList{"default", "Open"}));
                break;
            }
            case 3:
                postLeftovers("com.Example.Notes");
                break;
        }
        QCOMPARE(server_->posts.size(), 1u);
        server_->invoke(server_->posts.back().id, action);
        if (destination) {
            // The answer travels back over the bus, so the test polls until the router holds the
            // destination.
            QTRY_VERIFY(service_->router().pending() == destination);
            QTRY_COMPARE(opened_, 1);
        } else {
            // An answer that leads nowhere: once the client has handled it, nothing has come of it.
            QVERIFY(delivered(clientBus_, {server_->connection()}));
            QVERIFY(!service_->router().pending());
            QCOMPARE(opened_, 0);
        }
    }

    // The automatic clean has no screen: its notice tells when its undo record was not saved.
    void aCleanWhoseUndoRecordWasNotSavedSaysSo() {
        CleanReport report;
        // Nothing was deleted outright, so the text opens with the move to the Trash and does not
        // speak of freed space.
        report.trashedBytes = 3'000'000;
        report.ledgerError = "The ledger could not be written: Read-only file system.";
        // The path is set but must not turn up in the notice, whose second line carries only the
        // error.
        report.ledgerFile = "/var/empty/ledger.json";
        QCoro::waitFor(service_->cleaned(report));
        QCOMPARE(server_->posts.size(), 1u);
        QCOMPARE(server_->posts[0].body, QString::fromUtf8("Moved 3 MB to the Trash \u00b7 Empty Trash to free it\nThe "
                                                           "undo record of this clean was not saved \u2014 The "
                                                           "ledger could not be written: Read-only file system."));
    }

    // The name holds markup characters. The title must show them as they are, while the text must
    // have them escaped, because a notification's body may be read as markup.
    void leftoversOfferedOnceWithTheAppsTexts() {
        postLeftovers("com.Example.Notes", "Notes & <b>Co</b>");
        QCOMPARE(server_->posts.size(), 1u);
        QCOMPARE(server_->posts[0].title, QStringLiteral("Notes & <b>Co</b> left 60 MB behind"));
        QCOMPARE(server_->posts[0].body,
                 QStringLiteral("You moved Notes &amp; &lt;b&gt;Co&lt;/b&gt; to the Trash. Clean up its leftover files "
                                "too?"));
        QCOMPARE(server_->posts[0].actions, (QStringList{"default", "Open", "cleanUp", "Clean up", "keep", "Keep"}));
        // The same app reported again (in another letter case): not offered twice.
        postLeftovers("com.example.notes");
        // The second report is again 60 MB, so its size is not what keeps the notice back.
        QCOMPARE(server_->posts.size(), 1u);
    }

    void leftoversNotOfferedWhenAnotherCopyRemainsOrTooSmall() {
        const QString copy = home_.filePath(QStringLiteral("Applications/Notes.app"));
        QVERIFY(QDir().mkpath(copy));
        AppInfo other;
        // The id is in upper case here and in lower case in the report, so the two copies match
        // only if letter case is ignored.
        other.bundle = AppBundle{copy.toStdString(), "COM.EXAMPLE.NOTES", "Notes", 0};
        session_.inventory = {other};
        postLeftovers("com.example.notes");
        QVERIFY(server_->posts.empty());
        // With the other copy off the list, only the size can hold the notice back: 10 MB here,
        // where 60 MB is offered in the test above.
        session_.inventory.clear();
        postLeftovers("com.example.notes", "Notes", 10'000'000);
        QVERIFY(server_->posts.empty());
    }

    // A launcher app's data is named after its program, not its desktop id: the notice counts
    // each of the folders the inventory found for it (the session recorded them already), read
    // as the report arrives, before the apps are listed again without it; not one another copy
    // of it still uses.
    void launcherAppsDataIsOffered() {
        const std::string home = session_.home;
        const std::string id = "org.example.Paint.desktop";
        AppInfo paint;
        paint.bundle = AppBundle{home + "/Applications/Paint.AppImage", id, "Paint", 0, DesktopFacts{}};
        // The 30 MB and 40 MB folders count and make the 70 MB of the title. The 20 MB folder is
        // marked below as used by another copy, and the other app's 50 MB must stay out too.
        paint.data = {DataLocation{DataLocationKind::applicationSupport, home + "/.config/Paint", 30'000'000},
                      DataLocation{DataLocationKind::caches, home + "/.cache/paint-app", 40'000'000},
                      DataLocation{DataLocationKind::applicationSupport, home + "/.local/share/Paint", 20'000'000}};
        paint.data.back().usedByCopy = true;
        AppInfo other;  // another launcher app's data stays its own
        other.bundle =
            AppBundle{home + "/Applications/Notes.AppImage", "org.example.Notes.desktop", "Notes", 0, DesktopFacts{}};
        other.data = {DataLocation{DataLocationKind::caches, home + "/.cache/notes", 50'000'000}};
        session_.inventory = {other, paint};
        const std::string trashed = home + "/.local/share/Trash/files/Paint.AppImage";
        // A QCoro task runs at once up to its first suspension, so the report is taken in while
        // Paint is still listed. Changing the inventory before this call would defeat the test.
        auto notice = service_->appTrashed(TrashedAppReport{id, "Paint", trashed, true}, session_.port());
        session_.inventory = {other};
        QCoro::waitFor(std::move(notice));
        QTRY_COMPARE(server_->posts.size(), 1u);
        QCOMPARE(server_->posts[0].title, QStringLiteral("Paint left 70 MB behind"));
    }

    // Without a notification server nothing is used up: the low-disk alert stays armed and a
    // trashed app is not measured.
    void withoutAServerNothingIsUsedUp() {
        server_->quit();
        // The client has to have handled the server's leaving first, or the check could still
        // count on a server.
        QVERIFY(delivered(clientBus_, {server_->connection()}));
        QCoro::waitFor(service_->check(session_.port()));
        QVERIFY(service_->scheduler().lowDisk().armed);
        postLeftovers("com.example.notes");
        QVERIFY(server_->posts.empty());
        QVERIFY(!QCoro::waitFor(service_->requestAuthorizationIfNeeded()));
    }

    // The loop checks at once, then every 60 s on the continuous clock counted from the previous
    // check's deadline: a check that takes 5 s leaves a 55 s wait.
    void startRunsOneLoopCheckingAtOnce() {
        std::vector<std::chrono::milliseconds> waits;
        // This clock moves only where the test moves it: by 5 s at each disk read and by the full
        // interval at each sleep.
        std::chrono::nanoseconds continuous{std::chrono::hours(3)};
        std::size_t sleepsOver = 0;
        NotificationService::Environment environment;
        environment.disk = [this, &continuous](const std::string&) {
            ++diskReads_;
            // A check that starts at 3 h ends at 3 h 5 s. The next is due at 3 h 60 s, so the wait
            // asked for is 55 s and the following check starts on its deadline.
            continuous += std::chrono::seconds(5);
            return disk_;
        };
        environment.clock = [&continuous] { return continuous; };
        environment.sleep = [&waits, &continuous,
                             &sleepsOver](std::chrono::milliseconds interval) -> QCoro::Task<void> {
            // Noted before the pause, so a sleep still running when the service goes away is
            // counted in `waits` but not yet in `sleepsOver`.
            waits.push_back(interval);
            continuous += interval;
            // A real pause of 10 ms hands control back to the event loop, so the polling below
            // goes on while 55 s pass on the fake clock.
            const std::chrono::milliseconds step(10);
            co_await QCoro::sleepFor(step);
            ++sleepsOver;
        };
        auto service = std::make_unique<NotificationService>(*defaults_, client_, environment);
        service->start(session_.port());
        // The second call must not add a loop: another one would move the same clock and upset the
        // 55 s waits checked at the end.
        service->start(session_.port());
        QTRY_VERIFY(diskReads_ >= 1);
        // Three checks have two sleeps between them, which is what the lower bound on `waits`
        // below relies on.
        QTRY_VERIFY(diskReads_ >= 3);
        service.reset();
        // The loop's last sleep comes back to a service that is gone.
        QTRY_COMPARE(sleepsOver, waits.size());
        QVERIFY(quillmoor::testing::postedCallsHandled());
        // Each wait follows a check, so there can be no more waits than disk reads.
        QVERIFY(static_cast<int>(waits.size()) <= diskReads_);
        QVERIFY(waits.size() >= 2);
        for (const auto wait : waits)
            QCOMPARE(wait.count(), std::chrono::milliseconds(std::chrono::seconds(55)).count());
    }

private:
    // Reports an app as trashed whose one leftover is a cache folder named after its id. The tree
    // leads from home through Library and Caches to that folder, with the same byte count at every
    // level. The inventory stays as the test set it, so another copy listed there still counts.
    void postLeftovers(const std::string& id, const std::string& name = "Notes", std::int64_t bytes = 60'000'000) {
        const std::string home = session_.home;
        SizeNode caches{home + "/Library/Caches", bytes, {SizeNode{home + "/Library/Caches/" + id, bytes, {}}}};
        session_.tree = SizeNode{home, bytes, {SizeNode{home + "/Library", bytes, {caches}}}};
        // The folder on disk is empty; the size in the notice comes from the tree above.
        QVERIFY(QDir().mkpath(QString::fromStdString(home + "/Library/Caches/" + id)));
        const std::string trashed = home + "/.local/share/Trash/files/Notes.app";
        // The server records a post before it answers the call the notice awaits.
        QCoro::waitFor(service_->appTrashed(TrashedAppReport{id, name, trashed}, session_.port()));
    }

    // Declared first and therefore destroyed last, after the connections, the client and the
    // server that use it.
    PrivateBus bus_;
    int round_ = 0;
    QTemporaryDir home_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<FakeNotificationServer> server_;
    // QDBusConnection has no default constructor, so the member starts without a real connection
    // until init() assigns one.
    QDBusConnection clientBus_{QString()};
    std::shared_ptr<platform::DBusNotifications> client_;
    std::unique_ptr<NotificationService> service_;
    FakeSession session_;
    DiskInfo disk_;
    int diskReads_ = 0;
    int opened_ = 0;
    Date now_;
};

QTEST_MAIN(NotificationServiceTest)
#include "notification_service_test.moc"
