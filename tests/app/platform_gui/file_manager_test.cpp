// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/file_manager.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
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

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown += uris;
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
        DBusFileManager files(bus_.connect(QStringLiteral("app")), [&](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
        QCOMPARE(QCoro::waitFor(files.reveal("relative/x")), FileManager::Shown::failed);
        QVERIFY(opened.empty());
    }

    // A file manager on the bus selects the item; without one, the parent folder opens.
    void revealsThroughTheFileManagerElseTheFolder() {
        std::vector<QUrl> opened;
        DBusFileManager files(bus_.connect(QStringLiteral("app")), [&](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
        const std::string item = "/home/ana/Down loads/caf\xe9.zip";
        {
            FakeFileManager1 fake(bus_);
            QVERIFY(fake.registered_);
            QCOMPARE(QCoro::waitFor(files.reveal(item)), FileManager::Shown::selected);
            QCOMPARE(fake.shown, QStringList{QString::fromLatin1(fileUrl(item).toEncoded())});
            QVERIFY(opened.empty());
        }
        QCOMPARE(QCoro::waitFor(files.reveal(item)), FileManager::Shown::folderOpened);
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened.front().toEncoded(), QByteArray("file:///home/ana/Down%20loads"));
        QCOMPARE(QCoro::waitFor(files.reveal("/top")), FileManager::Shown::folderOpened);
        QCOMPARE(opened.back().toEncoded(), QByteArray("file:///"));

        DBusFileManager nowhere(bus_.connect(QStringLiteral("app")), [](const QUrl&) { return false; });
        QCOMPARE(QCoro::waitFor(nowhere.reveal(item)), FileManager::Shown::failed);
    }

private:
    PrivateBus bus_;
};

QTEST_MAIN(FileManagerTest)
#include "file_manager_test.moc"
