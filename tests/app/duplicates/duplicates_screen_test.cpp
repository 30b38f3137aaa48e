// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicates screen over a real session and real files: the re-checks before the confirmation
// and at the move, the batch moved and put back, moves and checks that end after the screen went,
// an undo of another screen's batch, and the screen itself in light and dark.
#include <sys/stat.h>
#include <utime.h>

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/app_context.h"
#include "app/views/duplicates/duplicates_model.h"
#include "app/views/duplicates/duplicates_screen_model.h"
#include "app/views/explore/explore_rules.h"
#include "core/findings/pick.h"
#include "qml_harness.h"
#include "settled.h"
#include "tab_chain.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;
namespace fs = std::filesystem;

namespace {

QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

void write(const std::string& path, const QByteArray& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets of identical files in the media folders and Downloads; the media copy is the one kept.
// Sizes differ, so the sets come largest first: beach (two copies to move), cat, song, talk.
struct Home {
    explicit Home(TestSession& session, int sets = 3) : t(session) {
        const char* const names[][2] = {{"Pictures/beach.jpg", "Downloads/beach.jpg"},
                                        {"Documents/talk.pdf", "Downloads/talk.pdf"},
                                        {"Music/song.mp3", "Downloads/song.mp3"},
                                        {"Pictures/cat.png", "Downloads/cat.png"}};
        for (int i = 0; i < sets; ++i) {
            const QByteArray content = randomBytes(1'200'000 + 100'000 * i);
            write(path(names[i][0]), content);
            write(path(names[i][1]), content);
            if (i == 0) write(path("Downloads/beach (1).jpg"), content);
        }
    }
    std::string path(const std::string& relative) const { return t.home + "/" + relative; }
    TestSession& t;
};

// Answers every reveal with a failure, as a desktop without a file manager does; while `held`,
// only once `release` is called.
class NoFileManager : public platform::FileManager {
    Q_OBJECT
public:
    bool held = false;
    std::vector<std::string> asked;
    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override {
        asked.insert(asked.end(), paths.begin(), paths.end());
        if (held) co_await qCoro(this, &NoFileManager::released);
        co_return Shown::failed;
    }
    void release() { emit released(); }

signals:
    void released();
};

// A reveal strip as the user sees it, whichever view shows it: shown, its sentence `text` drawn
// whole inside it and inside the window.
bool stripSays(QmlHarness& h, const QString& text) {
    const auto scene = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (QQuickItem* strip : QmlHarness::findAllNow(h.root(), "duplicatesRevealStrip")) {
        if (strip->height() < 1) continue;
        QQuickItem* sentence = QmlHarness::findAllNow(strip, "outcomeText").value(0);
        if (!sentence || sentence->property("text").toString() != text) continue;
        const QRectF drawn = scene(sentence);
        if (drawn.width() >= sentence->implicitWidth() - 1 && drawn.height() > 0 && scene(strip).contains(drawn) &&
            QRectF(0, 0, h.view().width(), h.view().height()).contains(drawn))
            return true;
    }
    return false;
}

// Same size, new bytes: the file's modification and change times move.
void edit(const std::string& path) {
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.write("edited");
}

void touchLater(const std::string& path) {
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    const utimbuf times{st.st_atime, st.st_mtime + 5};
    QCOMPARE(::utime(path.c_str(), &times), 0);
}

struct Screen {
    explicit Screen(TestSession& t) {
        vm = std::make_unique<DuplicatesScreenModel>();
        vm->setStores(&model, &moved);
        vm->setSession(t.session.get());
    }
    void search() {
        vm->search();
        QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
    }
    DuplicatesModel model;
    RecentlyMoved moved;
    std::unique_ptr<DuplicatesScreenModel> vm;
};

std::map<std::string, std::string> refusals(const DuplicatesScreenModel& vm) {
    if (!vm.notice()) return {};
    return std::get<PickNotice::Refused>(vm.notice()->value).failures;
}

std::vector<std::string> batchPaths(DuplicatesScreenModel& vm) {
    std::vector<std::string> paths;
    for (const auto& item : vm.pick()->confirm()->items()) paths.push_back(item.path);
    return paths;
}

// The screen on `t`'s home, `height` px tall at the window's smallest width; null when it does
// not load (its warnings say why).
DuplicatesScreenModel* loadScreen(QmlHarness& h, TestSession& t, int height) {
    if (!h.load(QStringLiteral("DuplicatesScreen { width: 900; height: %1 }").arg(height))) return nullptr;
    auto* vm = h.root()->property("model").value<DuplicatesScreenModel*>();
    if (vm) h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
    return vm;
}

// Starts the search as a user does from the keyboard: Space on "Find duplicates".
void searchByKeyboard(QmlHarness& h) {
    h.item("findDuplicates")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&h.view(), Qt::Key_Space);
}

}  // namespace

class DuplicatesScreenTest : public QObject {
    Q_OBJECT

private slots:
    void prepareChecksEveryCopyAgainstTheSearch() {
        using Refusals = std::map<std::string, std::string>;
        const struct {
            const char* what;
            std::function<void(const Home&)> change;
            Refusals refused;  // relative path → reason
            std::vector<std::string> batch;
        } table[] = {
            {"nothing changed",
             [](const Home&) {},
             {},
             {"Downloads/beach (1).jpg", "Downloads/beach.jpg", "Downloads/song.mp3", "Downloads/talk.pdf"}},
            {"the kept copy was edited: its whole set is refused",
             [](const Home& h) { edit(h.path("Pictures/beach.jpg")); },
             {{"Downloads/beach (1).jpg", DuplicatesRules::keptChangedSinceSearch},
              {"Downloads/beach.jpg", DuplicatesRules::keptChangedSinceSearch}},
             {"Downloads/song.mp3", "Downloads/talk.pdf"}},
            {"a copy touched after the tick, another deleted",
             [](const Home& h) {
                 touchLater(h.path("Downloads/talk.pdf"));
                 fs::remove(h.path("Downloads/song.mp3"));
             },
             {{"Downloads/talk.pdf", DuplicatesRules::copyChangedSinceSearch},
              {"Downloads/song.mp3", DuplicatesRules::copyChangedSinceSearch}},
             {"Downloads/beach (1).jpg", "Downloads/beach.jpg"}},
            {"everything refused: no sheet",
             [](const Home& h) {
                 edit(h.path("Pictures/beach.jpg"));
                 edit(h.path("Documents/talk.pdf"));
                 edit(h.path("Music/song.mp3"));
             },
             {{"Downloads/beach (1).jpg", DuplicatesRules::keptChangedSinceSearch},
              {"Downloads/beach.jpg", DuplicatesRules::keptChangedSinceSearch},
              {"Downloads/talk.pdf", DuplicatesRules::keptChangedSinceSearch},
              {"Downloads/song.mp3", DuplicatesRules::keptChangedSinceSearch}},
             {}},
        };
        for (const auto& row : table) {
            TestSession t;
            Home home(t);
            Screen s(t);
            s.search();
            QVERIFY2(s.model.groups().size() == 3, row.what);
            row.change(home);
            s.vm->prepare();
            QVERIFY2(!s.vm->canSearch(), row.what);  // no search while the copies are checked
            QTRY_VERIFY(!s.vm->busy());
            Refusals expected;
            for (const auto& [relative, reason] : row.refused) expected[home.path(relative)] = reason;
            QVERIFY2(refusals(*s.vm) == expected, row.what);
            if (!expected.empty()) QVERIFY2(!std::get<PickNotice::Refused>(s.vm->notice()->value).movedAny, row.what);
            std::vector<std::string> batch;
            for (const auto& relative : row.batch) batch.push_back(home.path(relative));
            QVERIFY2(batchPaths(*s.vm) == batch, row.what);
            QVERIFY2(s.vm->confirming() == !batch.empty(), row.what);
        }
    }

    // The check asked for in the turn the result came in, before the screen's pass counted the
    // chosen copies: it checks them all.
    void prepareInTheTurnOfTheResult() {
        TestSession t;
        Home home(t);
        Screen s(t);
        s.vm->search();
        QVERIFY(waitTurnByTurn([&] { return s.model.phase() == DuplicatesModel::Phase::found; }));
        s.vm->prepare();
        QVERIFY(s.vm->busy());
        QTRY_VERIFY(s.vm->confirming());
        QCOMPARE(batchPaths(*s.vm).size(), std::size_t(4));
        QCOMPARE(s.vm->pick()->confirm()->count(), 4);
    }

    void moveChecksKeptCopiesAgainAndUndoBringsCopiesBack() {
        TestSession t;
        Home home(t);
        Screen s(t);
        s.search();
        s.vm->prepare();
        QTRY_VERIFY(s.vm->confirming());
        // Cancel moves nothing and keeps the ticks.
        const auto ticked = s.model.selected();
        s.vm->pick()->cancel();
        QCOMPARE(s.model.selected(), ticked);
        s.vm->prepare();
        QTRY_VERIFY(s.vm->confirming());

        edit(home.path("Pictures/beach.jpg"));  // while the sheet is open
        s.vm->pick()->move();
        QTRY_VERIFY(!s.vm->busy());
        const auto refused = refusals(*s.vm);
        QCOMPARE(refused.size(), std::size_t(2));
        QCOMPARE(refused.at(home.path("Downloads/beach.jpg")), std::string(DuplicatesRules::keptChanged));
        QVERIFY(std::get<PickNotice::Refused>(s.vm->notice()->value).movedAny);
        for (const char* gone : {"Downloads/talk.pdf", "Downloads/song.mp3"}) {
            QVERIFY(!fs::exists(home.path(gone)));
            QVERIFY(s.model.gone().contains(home.path(gone)));
            QVERIFY(s.moved.contains(home.path(gone)));
        }
        QVERIFY(fs::exists(home.path("Downloads/beach.jpg")));
        // Sets left with one copy are gone; the refused copies stay ticked in theirs.
        QCOMPARE(s.model.groups().size(), std::size_t(1));
        QVERIFY(s.model.selected().contains(home.path("Downloads/beach.jpg")));

        s.vm->pick()->undo();
        QTRY_VERIFY(!s.vm->busy());
        QVERIFY(fs::exists(home.path("Downloads/talk.pdf")));
        QCOMPARE(std::get<PickNotice::Restored>(s.vm->notice()->value).count, 2);
        QCOMPARE(s.model.groups().size(), std::size_t(3));
        QVERIFY(!s.model.selected().contains(home.path("Downloads/talk.pdf")));  // back unticked
        QVERIFY(!s.moved.contains(home.path("Downloads/talk.pdf")));
        QVERIFY(settled(t));
    }

    void lateAnswersReachOnlyWhatIsStillThere() {
        TestSession t;
        Home home(t);
        Screen s(t);
        s.search();

        // A check that ends after a new search began opens no sheet over it.
        s.vm->prepare();
        s.model.search(t.home, {});
        QTRY_VERIFY(!s.vm->busy());
        QVERIFY(!s.vm->confirming());
        QTRY_VERIFY(s.model.phase() == DuplicatesModel::Phase::found);

        // A check that ends after the screen went: nothing to open, nothing touched.
        s.vm->prepare();
        s.vm.reset();
        QVERIFY(settled(t.session->pickQueue()));

        // A move that ends after the screen went still reaches the app's model and store.
        s.vm = std::make_unique<DuplicatesScreenModel>();
        s.vm->setStores(&s.model, &s.moved);
        s.vm->setSession(t.session.get());
        s.vm->prepare();
        QTRY_VERIFY(s.vm->confirming());
        t.hold = true;
        s.vm->pick()->move();
        s.vm.reset();
        t.hold = false;
        QTRY_VERIFY(s.model.gone().contains(home.path("Downloads/talk.pdf")));
        QVERIFY(s.moved.contains(home.path("Downloads/talk.pdf")));
        QVERIFY(s.model.groups().empty());
        QVERIFY(settled(t));
    }

    void undoPutsBackAnotherScreensBatch() {
        TestSession t;
        Home home(t);
        Screen s(t);
        s.search();
        // Moved from elsewhere (the explore screen): the session's last pick.
        const std::string other = home.path("notes.txt");
        write(other, "x");
        std::vector<FindingItem> items{*pickItem(other)};
        QCoro::waitFor(t.session->trashPicks(items, PickKind::userFile));
        QVERIFY(!fs::exists(other));
        QCOMPARE(s.vm->pick()->state(), QStringLiteral("pick"));
        s.vm->pick()->undo();
        QTRY_VERIFY(!s.vm->busy());
        QVERIFY(fs::exists(other));
        QCOMPARE(std::get<PickNotice::Restored>(s.vm->notice()->value).count, 1);
        QCOMPARE(s.model.groups().size(), std::size_t(3));
        QVERIFY(settled(t));
    }

    // A card's title keeps the whole name while the header has room for it beside a stub of the
    // folder; the folder gives way first. Only a name wider than the header is cut.
    void aCardTitleStaysWholeWhileThereIsRoom_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("cut");
        const QString longFolder = QStringLiteral("~/Pictures/2024/Summer in the mountains/Unsorted from the phone");
        QTest::newRow("wide, long folder") << 900 << "copy of IMG_20240712_1834.jpg" << longFolder << false;
        QTest::newRow("narrow, long folder") << 480 << "copy of IMG_20240712_1834.jpg" << longFolder << false;
        QTest::newRow("narrow, short folder") << 480 << "copy of IMG_20240712_1834.jpg"
                                              << "~/Downloads" << false;
        QTest::newRow("a name wider than the card")
            << 440 << "copy of a very long name that goes on and on past the card's edge.jpg" << longFolder << true;
    }
    void aCardTitleStaysWholeWhileThereIsRoom() {
        QFETCH(int, width);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(bool, cut);
        for (const bool dark : {false, true}) {
            QmlHarness h({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            // The card reads its texts from the screen: a stand-in screen answers for one closed set.
            QVERIFY2(h.load(QStringLiteral(
                                "SetCard { width: %1; index: 0; key: 'k'; kind: 'image'; copiesRevision: 0;"
                                "  shares: false; name: ''; folder: '';"
                                "  vm: QtObject {"
                                "    property int expandedRevision: 0; property bool allOpen: false;"
                                "    function isExpanded(key) { return false }"
                                "    function cardTextsOf(key) { return { copies: '2 copies \u00B7 1.2 MB each',"
                                "                                         amount: '1.2 MB', accessibleName: 'set' } }"
                                "  } }")
                                .arg(width)),
                     qPrintable(h.warnings().join('\n')));
            h.root()->setProperty("name", name);
            h.root()->setProperty("folder", folder);
            h.view().resize(width, int(h.root()->implicitHeight()));
            QQuickItem* title = h.item("setName");
            QQuickItem* place = h.item("setFolder");
            QVERIFY(title && place);
            QTRY_VERIFY(title->width() > 0);
            h.shoot(QStringLiteral("duplicates"),
                    QStringLiteral("card-title-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
            QCOMPARE(title->property("truncated").toBool(), cut);
            if (!cut) QVERIFY(title->width() >= title->implicitWidth());  // whole
            // The folder starts after the name and never past the card.
            QVERIFY(place->mapToScene(QPointF(0, 0)).x() >= title->mapToScene(QPointF(title->width(), 0)).x());
            QVERIFY(place->mapToScene(QPointF(place->width(), 0)).x() <= width);
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // A search started from the keyboard hides the button that held it; when the search ends the
    // keyboard is on the new view's first control (Search Again when none was found, the first
    // card's first control when sets were), and Tab goes on from there.
    void theKeyboardStaysAfterASearch() {
        TestSession t;
        Home home(t, 2);
        QmlHarness h;
        auto* vm = loadScreen(h, t, 640);
        QVERIFY2(vm, qPrintable(h.warnings().join('\n')));
        const auto focused = [&] { return h.view().activeFocusItem(); };
        const auto focusedName = [&] { return focused() ? focused()->objectName() : QString(); };

        vm->model()->setFinder([](const std::string&, const std::vector<std::string>&, std::int64_t,
                                  const Duplicates::ProgressCallback&,
                                  const Duplicates::CancelCheck&) { return std::vector<DuplicateGroup>{}; });
        searchByKeyboard(h);
        QTRY_VERIFY(h.item("duplicatesNone")->isVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("searchAgainNone"));

        vm->model()->setFinder(Duplicates::find);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("revealCopy"));
        QQuickItem* first = focused();
        QVERIFY(first->isVisible());
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QVERIFY(focused() && focused() != first && focused()->isVisible());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A card's header is a control only when the card can fold: with up to 3 sets every card stays
    // open, and its header shows no chevron, takes no keyboard and ignores a click; with more, it
    // folds and unfolds from Space, Return and a click. The keyboard lands after a search on the
    // first control that does something.
    void aSetHeaderIsAControlOnlyWhenItFolds_data() {
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("folds");
        QTest::newRow("3 sets, all open") << 3 << false;
        QTest::newRow("4 sets, each folds") << 4 << true;
    }
    void aSetHeaderIsAControlOnlyWhenItFolds() {
        QFETCH(int, sets);
        QFETCH(bool, folds);
        TestSession t;
        Home home(t, sets);
        QmlHarness h;
        auto* vm = loadScreen(h, t, 640);
        QVERIFY2(vm, qPrintable(h.warnings().join('\n')));
        searchByKeyboard(h);
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        QCOMPARE(int(vm->model()->groups().size()), sets);

        // The list makes its cards some frames after the results view shows.
        QQuickItem* card = nullptr;
        const auto firstCardMade = [&] {
            for (QList<QQuickItem*> queue{h.item("duplicateSets")}; !queue.isEmpty() && !card;) {
                auto* item = queue.takeFirst();
                if (item->property("folds").isValid() && item->property("index").toInt() == 0) card = item;
                queue.append(item->childItems());
            }
            return card != nullptr;
        };
        QVERIFY2(waitFor(firstCardMade), "The first set's card was not made");
        QQuickItem* header = h.items(card, "setHeader").value(0);
        auto* chevron = card->findChild<QQuickItem*>("setChevron");
        QVERIFY(header && chevron);
        const auto focused = [&] { return h.view().activeFocusItem(); };
        QCOMPARE(chevron->isVisible(), folds);
        QCOMPARE(header->activeFocusOnTab(), folds);
        // The keyboard lands once the search has ended and the sets are laid out.
        if (folds) {
            QTRY_COMPARE(focused(), header);
        } else {
            QTRY_VERIFY(focused() && card->isAncestorOf(focused()));
            QVERIFY(focused() != header);
            QVERIFY(focused()->isVisible());
        }

        const QString key = card->property("key").toString();
        const auto press = [&](std::function<void()> act) {
            const bool before = vm->isExpanded(key);
            act();
            QCoreApplication::processEvents();
            return vm->isExpanded(key) != before;
        };
        const auto click = [&] {
            QTest::mouseClick(&h.view(), Qt::LeftButton, {},
                              header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint());
        };
        if (folds) {
            QVERIFY(press([&] { QTest::keyClick(&h.view(), Qt::Key_Space); }));
            QVERIFY(press([&] { QTest::keyClick(&h.view(), Qt::Key_Return); }));
            QVERIFY(press(click));
        } else {
            QVERIFY(!press(click));
            QVERIFY(vm->isExpanded(key));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A reveal that finds no file manager is said in the screen's strip from the first press after
    // the screen opens, whether the answer comes at once, after the line that it is opening, or
    // after the view changed under it (a search started again while the opener was asked).
    void aFailedRevealIsSaidFromTheFirstPress_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("searchAgain");
        QTest::newRow("answered at once") << false << false;
        QTest::newRow("answered after the opening line") << true << false;
        QTest::newRow("answered while a new search runs") << true << true;
    }
    void aFailedRevealIsSaidFromTheFirstPress() {
        QFETCH(bool, held);
        QFETCH(bool, searchAgain);
        TestSession t;
        Home home(t, 2);
        std::atomic<bool> searched = false;  // outlives the screen, whose search may still read it
        QmlHarness h;
        auto files = std::make_unique<NoFileManager>();
        NoFileManager* nowhere = files.get();
        nowhere->held = held;
        h.context().setFileManager(std::move(files));
        auto* vm = loadScreen(h, t, 600);
        QVERIFY2(vm, qPrintable(h.warnings().join('\n')));
        searchByKeyboard(h);
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        // The results view shows before its cards have made their rows.
        QQuickItem* reveal = nullptr;
        QTRY_VERIFY((reveal = h.item("revealCopy")) && reveal->isVisible());
        reveal->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(nowhere->asked.size(), std::size_t(1));
        const QString name = QString::fromStdString(fs::path(nowhere->asked.front()).filename().string());
        if (held) QTRY_VERIFY(stripSays(h, "Opening \u201C" + name + "\u201D in the file manager\u2026"));
        if (searchAgain) {
            vm->model()->setFinder([&](const std::string&, const std::vector<std::string>&, std::int64_t,
                                       const Duplicates::ProgressCallback&, const Duplicates::CancelCheck& cancelled) {
                while (!searched && !cancelled()) QThread::msleep(2);
                return std::vector<DuplicateGroup>{};
            });
            QVERIFY(h.click("searchAgain"));
            QTRY_VERIFY(h.item("duplicatesSearching")->isVisible());
        }
        if (held) nowhere->release();
        QTRY_VERIFY(stripSays(h, "No file manager could be opened to show \u201C" + name + "\u201D."));
        searched = true;
        QTRY_VERIFY(!h.item("duplicatesSearching")->isVisible());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Folders the search could not look through are named, with why, in one line under the
    // summary and under "No duplicates found"; a search without any shows no such line.
    void foldersLeftOutAreSaid() {
        TestSession t;
        Home home(t, 1);
        QmlHarness h;
        auto* vm = loadScreen(h, t, 640);
        QVERIFY2(vm, qPrintable(h.warnings().join('\n')));
        const std::vector<Duplicates::LeftOut> leftOut{
            {home.path("Pictures/Private"), Duplicates::LeftOutReason::noPermission},
            {home.path("Music/Live"), Duplicates::LeftOutReason::unreadable}};
        const QString said =
            QStringLiteral("Not searched: ~/Pictures/Private (no permission to open it) and 1 more folder");

        vm->model()->setFinder([leftOut](const std::string& homePath, const std::vector<std::string>& excluded,
                                         std::int64_t floor, const Duplicates::ProgressCallback& progress,
                                         const Duplicates::CancelCheck& isCancelled) {
            auto found = Duplicates::find(homePath, excluded, floor, progress, isCancelled);
            found.leftOut = leftOut;
            return found;
        });
        vm->search();
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        QTRY_VERIFY(h.item("leftOutResults")->isVisible());
        QCOMPARE(h.item("leftOutResults")->property("text").toString(), said);

        vm->model()->setFinder([leftOut](const std::string&, const std::vector<std::string>&, std::int64_t,
                                         const Duplicates::ProgressCallback&,
                                         const Duplicates::CancelCheck&) { return Duplicates::Found({}, leftOut); });
        vm->search();
        QTRY_VERIFY(h.item("duplicatesNone")->isVisible());
        QTRY_VERIFY(h.item("leftOutNone")->isVisible());
        QCOMPARE(h.item("leftOutNone")->property("text").toString(), said);

        vm->model()->setFinder(Duplicates::find);
        vm->search();
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        QVERIFY(!h.item("leftOutResults")->isVisible());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    void theScreenInLightAndDark() {
        TestSession t;
        Home home(t, 4);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("DuplicatesScreen { width: 900; height: 640 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* vm = h.root()->property("model").value<DuplicatesScreenModel*>();
        QVERIFY(vm);
        DuplicatesModel* model = vm->model();
        QVERIFY(model == h.context().store<DuplicatesModel>());
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        QVERIFY(h.item("duplicatesIntro")->isVisible());

        // A search held mid-way by a scripted finder, then the real one.
        std::atomic<bool> release = false;
        model->setFinder([&](const std::string&, const std::vector<std::string>&, std::int64_t,
                             const Duplicates::ProgressCallback& progress, const Duplicates::CancelCheck& isCancelled) {
            progress({24'810, 3'120, 1'406});
            while (!release && !isCancelled()) QThread::msleep(2);
            return std::vector<DuplicateGroup>{};
        });
        QVERIFY(h.click("findDuplicates"));
        QTRY_VERIFY(h.item("duplicatesSearching")->isVisible());
        QTRY_COMPARE(vm->progressLine(), QStringLiteral("Comparing 1,406 of 3,120 files with a twin in size…"));
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("duplicates", "searching");
        }
        release = true;
        QTRY_VERIFY(h.item("duplicatesNone")->isVisible());
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("duplicates", "none-found");
        }

        model->setFinder(Duplicates::find);
        QVERIFY(h.click("searchAgainNone"));
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        QCOMPARE(model->groups().size(), std::size_t(4));
        QVERIFY(!vm->allOpen());  // 4 sets: cards start closed
        QCOMPARE(h.item("summaryTitle")->property("text").toString(), QStringLiteral("4 sets of duplicates"));
        QCOMPARE(h.item("footerText")->property("text").toString().left(20), QStringLiteral("5 copies selected · "));
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("duplicates", "sets");
        }
        // The cards end where the header's button does, and the footer's (2 px in from the edge).
        {
            const auto right = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
            const auto cards = h.items(h.item("duplicateSets"), "setHeader");
            QVERIFY(!cards.isEmpty());
            QCOMPARE(right(cards.first()), right(h.item("searchAgain")));
            QCOMPARE(right(cards.first()) - 2, right(h.item("moveCopies")));
        }
        // The card's line and amount, as the set's row tells them.
        QQuickItem* beachCard = nullptr;
        for (QList<QQuickItem*> queue{h.root()}; !queue.isEmpty() && !beachCard;) {
            auto* item = queue.takeFirst();
            if (item->property("copiesText").isValid() && item->property("name").toString() == "beach.jpg")
                beachCard = item;
            queue.append(item->childItems());
        }
        QVERIFY(beachCard);
        QCOMPARE(beachCard->property("copiesText").toString(), QStringLiteral("3 copies · 1.2 MB each"));
        QCOMPARE(beachCard->property("amountText").toString(), QStringLiteral("2.4 MB"));

        // An opened card: the kept copy's badge, the others ticked.
        const QString beach = QString::fromStdString(model->groups().front().id);
        vm->toggleExpanded(beach);
        QVERIFY(vm->isExpanded(beach));
        QVERIFY(h.item("keepBadge"));
        // The row's actions are hidden until hovered, and shown when one of them takes keyboard focus.
        auto* reveal = h.item("revealCopy");
        QVERIFY(reveal);
        QQuickItem* row = reveal;
        while (row && !row->property("actionsShown").isValid()) row = row->parentItem();
        QVERIFY(row);
        QVERIFY(!row->property("actionsShown").toBool());
        reveal->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row->property("actionsShown").toBool());
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("duplicates", "card-open");
        }
        // Tab reaches every control shown: the cards' headers, the open card's copies, Search Again
        // and Move.
        const QStringList missed = missedByTab(h.view());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        // The open card follows its set: another kept copy moves the badge, and back.
        const auto keptKey = [&] {
            for (QList<QQuickItem*> queue{beachCard}; !queue.isEmpty();) {
                auto* item = queue.takeFirst();
                if (item->property("actionsShown").isValid() && item->property("kept").toBool())
                    return item->property("key").toString();
                queue.append(item->childItems());
            }
            return QString();
        };
        const QString pictures = ExploreRules::rowKey(home.path("Pictures/beach.jpg"));
        const QString downloads = ExploreRules::rowKey(home.path("Downloads/beach.jpg"));
        QCOMPARE(keptKey(), pictures);
        vm->keep(beach, downloads);
        QTRY_COMPARE(keptKey(), downloads);
        vm->keep(beach, pictures);
        QTRY_COMPARE(keptKey(), pictures);

        QVERIFY(h.click("moveCopies"));
        QTRY_VERIFY(vm->confirming());
        QCOMPARE(vm->pick()->confirm()->count(), 5);
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("duplicates", "confirm");
        }
        // Moving every chosen copy leaves no set: the none-found view keeps the outcome and Undo.
        vm->pick()->move();
        QTRY_VERIFY(h.item("duplicatesNone")->isVisible());
        QTRY_VERIFY(h.item("duplicatesNoneStrip")->isVisible());
        // The store hears of the move before the batch ends; Undo is offered only once it has.
        QTRY_VERIFY(!vm->pick()->busy());
        vm->pick()->undo();
        QTRY_VERIFY(h.item("duplicatesResults")->isVisible());
        QCOMPARE(model->groups().size(), std::size_t(4));
        QVERIFY(settled(t));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(DuplicatesScreenTest)
#include "duplicates_screen_test.moc"
