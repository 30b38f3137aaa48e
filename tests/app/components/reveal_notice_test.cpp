// SPDX-License-Identifier: GPL-3.0-or-later
// A reveal that showed nothing: the line a screen's strip says, when it is said, and the context's
// file manager that every screen reveals through.

#include "app/components/files/reveal_notice.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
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
    QCoro::Task<Shown> reveal(std::string path) override {
        asked.push_back(path);
        if (held) co_await qCoro(this, &AnsweringFileManager::released);
        co_return answer;
    }
    void release() { emit released(); }

signals:
    void released();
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
    }

    // The notice clears itself after a while, and a second failure keeps it up from then.
    void revealNoticeExpires() {
        RevealNotice notice(std::chrono::milliseconds(300));
        QSignalSpy told(&notice, &RevealNotice::textChanged);
        notice.reportFailure("/home/ana/a.txt");
        QCOMPARE(told.count(), 1);
        QTest::qWait(200);
        notice.reportFailure("/home/ana/a.txt");  // the same line again: the time starts over
        QCOMPARE(told.count(), 1);
        QTest::qWait(200);
        QCOMPARE(notice.text(), QString("No file manager could be opened to show \u201Ca.txt\u201D."));
        QTRY_COMPARE(notice.text(), QString());
        QCOMPARE(told.count(), 2);
    }

    // Only a reveal that showed nothing is said; a selected item or an opened folder says nothing.
    void onlyAFailureIsSaid() {
        const std::pair<Shown, QString> cases[] = {
            {Shown::selected, QString()},
            {Shown::folderOpened, QString()},
            {Shown::failed, QStringLiteral("No file manager could be opened to show \u201CSetup-2.4.deb\u201D.")},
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
        QCOMPARE(QCoro::waitFor(slot.reveal("/home/ana/a.txt")), Shown::failed);
        auto first = std::make_unique<AnsweringFileManager>();
        first->answer = Shown::selected;
        slot.setInner(std::move(first));
        QCOMPARE(QCoro::waitFor(slot.reveal("/home/ana/a.txt")), Shown::selected);
        auto second = std::make_unique<AnsweringFileManager>();
        auto* asked = second.get();
        slot.setInner(std::move(second));
        QCOMPARE(QCoro::waitFor(slot.reveal("/home/ana/b.txt")), Shown::failed);
        QCOMPARE(asked->asked, std::vector<std::string>{"/home/ana/b.txt"});
    }
};

QTEST_MAIN(RevealNoticeTest)
#include "reveal_notice_test.moc"
