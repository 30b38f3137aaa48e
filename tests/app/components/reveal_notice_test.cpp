// SPDX-License-Identifier: GPL-3.0-or-later
// "Reveal in Files" told where it was asked: the line a screen's strip says while the file manager
// is asked and when it showed nothing, when each is said (with a stand-in xdg-open too), and the
// context's file manager that every screen reveals through.

#include "app/components/files/reveal_notice.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/components/files/file_manager_slot.h"

using namespace quillmoor;
using Shown = platform::FileManager::Shown;

namespace {

// Answers every reveal with `answer`; while `held`, only once `release` is called.
class AnsweringFileManager : public platform::FileManager {
    Q_OBJECT
public:
    Shown answer = Shown::failed;
    bool held = false;
    std::vector<std::string> asked;
    int requests = 0;
    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override {
        requests += 1;
        asked.insert(asked.end(), paths.begin(), paths.end());
        if (held) co_await qCoro(this, &AnsweringFileManager::released);
        co_return answer;
    }
    void release() { emit released(); }

signals:
    void released();
};

// A stand-in for the desktop's opener: an `xdg-open` first on the PATH that writes its process
// id, then waits until the test lets it go (`release`) and exits with `status`.
class StandInOpener {
public:
    explicit StandInOpener(int status) : oldPath_(qgetenv("PATH")) {
        const QString script = dir_.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write("#!/bin/sh\necho $$ > '" + pidPath().toUtf8() + "'\nwhile [ ! -e '" + goPath().toUtf8() +
                   "' ]; do sleep 0.02; done\nexit " + QByteArray::number(status) + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toUtf8() + ":" + oldPath_);
    }
    ~StandInOpener() {
        release();
        // Once let go it ends; nothing of it outlives the test.
        if (!testing::waitFor([&] { return !running(); })) qWarning("the stand-in opener is still running");
        qputenv("PATH", oldPath_);
    }
    bool started() const { return QFile::exists(pidPath()); }
    bool running() const {
        QFile pid(pidPath());
        if (!pid.open(QIODevice::ReadOnly)) return false;
        return QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed()));
    }
    void release() { QFile(goPath()).open(QIODevice::WriteOnly); }

private:
    QString pidPath() const { return dir_.filePath(QStringLiteral("pid")); }
    QString goPath() const { return dir_.filePath(QStringLiteral("go")); }
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

}  // namespace

class RevealNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void revealFailureTexts() {
        const std::pair<std::string, QString> cases[] = {
            {"/home/ana/Downloads/Setup.deb", "No file manager could be opened to show \u201CSetup.deb\u201D."},
            {"/home/ana/Projects/", "No file manager could be opened to show \u201CProjects\u201D."},
            {"/home/ana/caf\xe9.txt", "No file manager could be opened to show \u201Ccaf\uFFFD.txt\u201D."},
            {"/", "No file manager could be opened to show \u201C/\u201D."},
            {"", "No file manager could be opened to show the item."},
        };
        for (const auto& [path, text] : cases) QCOMPARE(revealFailureText(path), text);
        // A screen that knows the item by another name (an app, not its launcher file) says that.
        QCOMPARE(revealFailureText("/home/ana/.local/share/applications/vim.desktop", QStringLiteral("Vim")),
                 QString("No file manager could be opened to show \u201CVim\u201D."));
        QCOMPARE(revealNoAnswerText(std::vector<std::string>{"/usr/share/applications/vim.desktop"}, "Vim"),
                 QString("The file manager did not answer when asked to show \u201CVim\u201D."));
    }

    // The notice clears itself after a while, and a second failure keeps it up from then. Its
    // clock is driven, not waited on: a busy machine may stall the test for any time between steps.
    void revealNoticeExpires() {
        RevealNotice notice(std::chrono::hours(1));
        auto* expiry = notice.findChild<QTimer*>(QStringLiteral("expiry"));
        QVERIFY(expiry);
        expiry->setTimerType(Qt::PreciseTimer);  // remaining times to the millisecond
        QSignalSpy told(&notice, &RevealNotice::textChanged);
        notice.reportFailure("/home/ana/a.txt");
        QCOMPARE(told.count(), 1);
        QVERIFY(expiry->isActive());
        QTest::qWait(20);  // part of the notice's life
        // The time starts over at the second failure, not before it was asked: what is left then is
        // at least the whole life less the time since the asking (less the two clocks' rounding),
        // however long the machine stalls anywhere; time left over from the first failure is 20 ms
        // short of that at least.
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        notice.reportFailure("/home/ana/a.txt");  // the same line again: the time starts over
        QCOMPARE(told.count(), 1);
        QCOMPARE(notice.text(), QString("No file manager could be opened to show \u201Ca.txt\u201D."));
        const qint64 left = expiry->remainingTime();
        const qint64 since = sinceAsked.elapsed();
        const qint64 life = std::chrono::milliseconds(std::chrono::hours(1)).count();
        QVERIFY2(
            left >= life - since - 2,
            qPrintable(QStringLiteral("%1 ms left, %2 ms after the second failure was asked").arg(left).arg(since)));
        expiry->setInterval(0);  // its time runs out
        QTRY_COMPARE(notice.text(), QString());
        QCOMPARE(told.count(), 2);
    }

    // Only a reveal that showed nothing is said; a selected item or an opened folder says nothing.
    void onlyAFailureIsSaid() {
        const std::pair<Shown, QString> cases[] = {
            {Shown::selected, QString()},
            {Shown::folderOpened, QString()},
            {Shown::failed, QStringLiteral("No file manager could be opened to show \u201CSetup-2.4.deb\u201D.")},
            {Shown::noAnswer,
             QStringLiteral("The file manager did not answer when asked to show \u201CSetup-2.4.deb\u201D.")},
        };
        for (const auto& [answer, text] : cases) {
            AnsweringFileManager files;
            files.answer = answer;
            RevealNotice notice;
            notice.reveal(&files, "/home/ana/Downloads/Setup-2.4.deb");
            QTRY_COMPARE(files.asked.size(), std::size_t(1));
            QCoreApplication::processEvents();
            QCOMPARE(notice.text(), text);
        }
        RevealNotice notice;
        notice.reveal(nullptr, "/home/ana/a.txt");  // nothing to reveal with: nothing said, no crash
        QCOMPARE(notice.text(), QString());
    }

    // While the answer is awaited the line says the item is opening (not at once, so an answer that
    // comes at once flashes nothing); it goes with the last answer, and a failure takes its place.
    void theLineSaysItIsOpeningUntilTheAnswer() {
        AnsweringFileManager files;
        files.held = true;
        files.answer = Shown::selected;
        RevealNotice notice;
        notice.reveal(&files, "/home/ana/Downloads/Setup-2.4.deb");
        QVERIFY(notice.opening());
        QCOMPARE(notice.text(), QString());
        QTRY_COMPARE(notice.text(), QStringLiteral("Opening \u201CSetup-2.4.deb\u201D in the file manager\u2026"));
        QVERIFY(notice.waiting());
        notice.reveal(&files, "/home/ana/Pictures");
        QCOMPARE(notice.text(), QStringLiteral("Opening 2 items in the file manager\u2026"));
        files.release();
        QTRY_VERIFY(!notice.opening());
        QCOMPARE(notice.text(), QString());
        QVERIFY(!notice.waiting());

        files.answer = Shown::failed;
        notice.reveal(&files, "/home/ana/a.txt");
        QTRY_VERIFY(notice.waiting());
        files.release();
        QTRY_COMPARE(notice.text(), QStringLiteral("No file manager could be opened to show \u201Ca.txt\u201D."));
        QVERIFY(!notice.waiting());
    }

    // With no file manager on the bus the desktop's opener is asked, and its own answer is told:
    // one that fails after a while says so as it fails, the line saying the item is opening until
    // then; one that never answers ends, once the wait's bound has passed, in a line that says so.
    void theOpenersAnswerIsTold() {
        const std::string item = "/home/ana/Downloads/Setup-2.4.deb";
        {
            StandInOpener opener(3);
            platform::DBusFileManager files(QDBusConnection(QStringLiteral("no bus")));
            RevealNotice notice;
            notice.reveal(&files, item);
            QTRY_VERIFY(opener.started());
            QTRY_COMPARE(notice.text(), QStringLiteral("Opening \u201CSetup-2.4.deb\u201D in the file manager\u2026"));
            QVERIFY(notice.opening());
            opener.release();
            QTRY_COMPARE(notice.text(),
                         QStringLiteral("No file manager could be opened to show \u201CSetup-2.4.deb\u201D."));
            QVERIFY(!notice.opening());
        }
        {
            StandInOpener opener(0);
            platform::DBusFileManager files(QDBusConnection(QStringLiteral("no bus")), [](QUrl url) {
                return platform::openWithDesktop(std::move(url), std::chrono::milliseconds(200));
            });
            RevealNotice notice;
            notice.reveal(&files, item);
            QTRY_COMPARE(notice.text(), QStringLiteral("The file manager did not answer when asked to show "
                                                       "\u201CSetup-2.4.deb\u201D."));
            QVERIFY(!notice.opening());
            QVERIFY(opener.running());
        }
    }

    // Several items are one request with one line: opening all of them, then one failure that
    // counts them.
    void manyItemsAreOneRequestWithOneLine() {
        AnsweringFileManager files;
        files.held = true;
        RevealNotice notice;
        QSignalSpy told(&notice, &RevealNotice::textChanged);
        const std::vector<std::string> items{"/home/ana/a.mkv", "/home/ana/b.iso", "/home/ana/c.mkv"};
        notice.reveal(&files, items);
        QCOMPARE(files.requests, 1);
        QCOMPARE(files.asked, items);
        QTRY_COMPARE(notice.text(), QStringLiteral("Opening 3 items in the file manager\u2026"));
        files.release();
        QTRY_COMPARE(notice.text(), QStringLiteral("No file manager could be opened to show 3 items."));
        QCOMPARE(told.count(), 2);
        QVERIFY(!notice.waiting());
    }

    // An answer that comes after the screen (and its notice) has gone is dropped.
    void anAnswerAfterTheScreenWentIsDropped() {
        AnsweringFileManager files;
        files.held = true;
        auto notice = std::make_unique<RevealNotice>();
        notice->reveal(&files, "/home/ana/a.txt");
        notice.reset();
        files.release();
        QCoreApplication::processEvents();
        QCOMPARE(files.asked, std::vector<std::string>{"/home/ana/a.txt"});
    }

    // The context's file manager hands each reveal to the one set now; without one, it failed.
    void theSlotAsksTheFileManagerSetNow() {
        FileManagerSlot slot(nullptr);
        QCOMPARE(QCoro::waitFor(slot.reveal({"/home/ana/a.txt"})), Shown::failed);
        auto first = std::make_unique<AnsweringFileManager>();
        first->answer = Shown::selected;
        slot.setInner(std::move(first));
        QCOMPARE(QCoro::waitFor(slot.reveal({"/home/ana/a.txt"})), Shown::selected);
        auto second = std::make_unique<AnsweringFileManager>();
        auto* asked = second.get();
        slot.setInner(std::move(second));
        QCOMPARE(QCoro::waitFor(slot.reveal({"/home/ana/b.txt"})), Shown::failed);
        QCOMPARE(asked->asked, std::vector<std::string>{"/home/ana/b.txt"});
    }
};

QTEST_MAIN(RevealNoticeTest)
#include "reveal_notice_test.moc"
