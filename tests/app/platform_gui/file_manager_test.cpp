// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/file_manager.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "private_bus.h"
#include "test_support/ci.h"

using namespace quillmoor::platform;
using quillmoor::testing::PrivateBus;

// org.freedesktop.FileManager1 as a file manager runs it, recording what it was asked to show.
class FakeFileManager1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager1(const PrivateBus& bus) : connection_(bus.connect(QStringLiteral("files"))) {
        registered_ = connection_.registerObject(QString::fromLatin1(DBusFileManager::path), this,
                                                 QDBusConnection::ExportAllSlots) &&
                      connection_.registerService(QString::fromLatin1(DBusFileManager::service));
    }
    ~FakeFileManager1() override {
        connection_.unregisterService(QString::fromLatin1(DBusFileManager::service));
        connection_.unregisterObject(QString::fromLatin1(DBusFileManager::path));
        QDBusConnection::disconnectFromBus(QStringLiteral("files"));
    }
    bool registered_ = false;
    QStringList shown;
    QList<QStringList> requests;  // one per call

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown += uris;
        requests << uris;
    }

private:
    QDBusConnection connection_;
};

class FileManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!bus_.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon is not available");
    }

    // The URL names the same bytes, whatever characters the name holds.
    void urlsKeepTheExactBytes_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain") << QByteArray("/home/ana/Downloads/Setup.deb");
        QTest::newRow("spaces and accents") << QByteArray("/home/ana/Mes documents/été.txt");
        QTest::newRow("URL characters") << QByteArray("/home/ana/a#b?c%20d;e&f=g+h'i\"j$(k)`l");
        QTest::newRow("shell characters and a line break") << QByteArray("/home/ana/x; rm -rf ~\n$(id)");
        QTest::newRow("not UTF-8") << QByteArray("/home/ana/caf\xe9/\xff\xfe.bin");
    }
    void urlsKeepTheExactBytes() {
        QFETCH(QByteArray, path);
        const QUrl url = fileUrl(path.toStdString());
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        const QByteArray encoded = url.toEncoded();
        QVERIFY(encoded.startsWith("file:///"));
        QCOMPARE(QByteArray::fromPercentEncoding(encoded.mid(7)), path);
        // Where the name is UTF-8 it is the URL Qt would make for the local file.
        if (QString::fromUtf8(path).toUtf8() == path) QCOMPARE(url.toLocalFile(), QString::fromUtf8(path));
    }

    void refusesWhatIsNotAnAbsolutePath() {
        QVERIFY(fileUrl("").isEmpty());
        QVERIFY(fileUrl("Downloads/x").isEmpty());
        std::vector<QUrl> opened;
        DBusFileManager files(bus_.connect(QStringLiteral("app")), [&](QUrl u) -> QCoro::Task<Opened> {
            opened.push_back(u);
            co_return Opened::opened;
        });
        QCOMPARE(QCoro::waitFor(files.reveal({"relative/x"})), FileManager::Shown::failed);
        QVERIFY(opened.empty());
    }

    // A file manager on the bus selects the item; without one, the parent folder opens.
    void revealsThroughTheFileManagerElseTheFolder() {
        std::vector<QUrl> opened;
        DBusFileManager files(bus_.connect(QStringLiteral("app")), [&](QUrl u) -> QCoro::Task<Opened> {
            opened.push_back(u);
            co_return Opened::opened;
        });
        const std::string item = "/home/ana/Down loads/caf\xe9.zip";
        {
            FakeFileManager1 fake(bus_);
            QVERIFY(fake.registered_);
            QCOMPARE(QCoro::waitFor(files.reveal({item})), FileManager::Shown::selected);
            QCOMPARE(fake.shown, QStringList{QString::fromLatin1(fileUrl(item).toEncoded())});
            QVERIFY(opened.empty());
        }
        QCOMPARE(QCoro::waitFor(files.reveal({item})), FileManager::Shown::folderOpened);
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened.front().toEncoded(), QByteArray("file:///home/ana/Down%20loads"));
        QCOMPARE(QCoro::waitFor(files.reveal({"/top"})), FileManager::Shown::folderOpened);
        QCOMPARE(opened.back().toEncoded(), QByteArray("file:///"));

        DBusFileManager nowhere(bus_.connect(QStringLiteral("app")),
                                [](QUrl) -> QCoro::Task<Opened> { co_return Opened::failed; });
        QCOMPARE(QCoro::waitFor(nowhere.reveal({item})), FileManager::Shown::failed);
        DBusFileManager silent(bus_.connect(QStringLiteral("app")),
                               [](QUrl) -> QCoro::Task<Opened> { co_return Opened::noAnswer; });
        QCOMPARE(QCoro::waitFor(silent.reveal({item})), FileManager::Shown::noAnswer);
    }

    // Many items are one request: every item selected in one window; without a file manager,
    // the first item's folder opens once.
    void manyItemsAreOneRequest() {
        std::vector<QUrl> opened;
        DBusFileManager files(bus_.connect(QStringLiteral("app")), [&](QUrl u) -> QCoro::Task<Opened> {
            opened.push_back(u);
            co_return Opened::opened;
        });
        const std::vector<std::string> items{"/home/ana/Videos/a.mkv", "/home/ana/Downloads/b.iso",
                                             "/home/ana/Videos/c.mkv"};
        QStringList urls;
        for (const auto& item : items) urls << QString::fromLatin1(fileUrl(item).toEncoded());
        {
            FakeFileManager1 fake(bus_);
            QVERIFY(fake.registered_);
            QCOMPARE(QCoro::waitFor(files.reveal(items)), FileManager::Shown::selected);
            QCOMPARE(fake.requests, QList<QStringList>{urls});
            QVERIFY(opened.empty());
        }
        QCOMPARE(QCoro::waitFor(files.reveal(items)), FileManager::Shown::folderOpened);
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened.front().toEncoded(), QByteArray("file:///home/ana/Videos"));
    }

    // The opener's own answer decides: an opener that starts and then fails (xdg-open with no
    // handler for folders) is a failure; one still running when the wait's bound passes has not
    // answered, which is never taken for a folder opened.
    void theOpenersAnswerDecides() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto opener = [&](const char* name, const char* body) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) return QString();
            file.write(QByteArray("#!/bin/sh\n") + body + "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return path;
        };
        const QString argsFile = dir.filePath(QStringLiteral("args"));
        const QString closed = dir.filePath(QStringLiteral("closed"));
        const QString pidPath = dir.filePath(QStringLiteral("pid"));
        using std::chrono::milliseconds;
        struct Case {
            const char* name;
            QString program;
            milliseconds limit;
            Opened answer;
        };
        // Openers that end are waited for to their end (the bound is never reached); the one that
        // never answers runs until the test closes it.
        const Case cases[] = {
            {"opens", opener("opens", qPrintable("printf '%s' \"$1\" > '" + argsFile + "'")), milliseconds(60'000),
             Opened::opened},
            {"no handler for folders", opener("fails", "echo 'no method available' >&2; exit 3"), milliseconds(60'000),
             Opened::failed},
            {"killed", opener("killed", "kill -9 $$"), milliseconds(60'000), Opened::failed},
            {"never answers",
             opener("hangs",
                    qPrintable("echo $$ > '" + pidPath + "'; while [ ! -e '" + closed + "' ]; do sleep 0.05; done")),
             milliseconds(100), Opened::noAnswer},
            {"not there", dir.filePath(QStringLiteral("missing")), milliseconds(60'000), Opened::failed},
        };
        const QUrl folder = fileUrl("/home/ana/Down loads");
        for (const Case& c : cases) {
            QVERIFY2(!c.program.isEmpty(), c.name);
            QVERIFY2(QCoro::waitFor(openWith(c.program, folder, c.limit)) == c.answer, c.name);
        }
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("file:///home/ana/Down%20loads"));
        // The opener left running goes on after the wait; once it ends it is let go.
        QFile pidFile(pidPath);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pidFile.readAll().trimmed());
        QVERIFY(QFile::exists(proc));
        QVERIFY(QFile(closed).open(QIODevice::WriteOnly));
        QTRY_VERIFY(!QFile::exists(proc));
        QTest::qWait(50);  // a span in which its end is heard and the process let go, without a warning
    }

private:
    PrivateBus bus_;
};

QTEST_MAIN(FileManagerTest)
#include "file_manager_test.moc"
