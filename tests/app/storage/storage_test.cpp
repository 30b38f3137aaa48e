// SPDX-License-Identifier: GPL-3.0-or-later
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/app_context.h"
#include "app/components/text/formatters.h"
#include "app/views/storage/storage_models.h"
#include "core/session/quillmoor_session.h"
#include "popup_heard.h"
#include "qml_harness.h"
#include "tab_chain.h"
#include "test_session.h"

using namespace quillmoor;
using quillmoor::testing::missedByTab;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::TestSession;

namespace {

constexpr std::int64_t GB = 1'000'000'000;

// A measured home: every category, a breakdown with videos, installers, hidden folders and the
// rest, two large files, and System Data with every piece and the file system's reserve.
void measuredHome(TestSession& t) {
    const std::string& h = t.home;
    ScanExtras& e = t.extras;
    e.tree = {h,
              60 * GB,
              {{h + "/.cache", 4 * GB, {{h + "/.cache/pip", 3 * GB, {}}, {h + "/.cache/mesa", GB, {}}}},
               {h + "/.mozilla", 2 * GB, {}},
               {h + "/.vscode", GB, {}}}};
    e.topFiles = {{h + "/Videos/holiday.mkv", 6 * GB, {}, FileKind::video},
                  {h + "/Downloads/debian-12.iso", 3 * GB, {}, FileKind::installer},
                  {h + "/.cache/huge.mkv", 2 * GB, {}, FileKind::video}};
    e.kinds[FileKind::video] = {14, 9 * GB, e.topFiles[0]};
    e.kinds[FileKind::installer] = {2, 3 * GB, e.topFiles[1]};
    e.kinds[FileKind::document] = {900, GB, std::nullopt};
    e.codeProjects = 2 * GB;
    e.codeProjectCount = 3;

    StorageSnapshot s;
    s.total = 500 * GB;
    s.used = 300 * GB;
    s.categories = {{CategoryID::documents, 40 * GB},  {CategoryID::applications, 12 * GB},
                    {CategoryID::systemData, 60 * GB}, {CategoryID::system, 9 * GB},
                    {CategoryID::developer, 6 * GB},   {CategoryID::otherUsers, 0},
                    {CategoryID::free, 200 * GB}};
    s.pieces = {{PieceID::dockerVMs, 8 * GB, false}, {PieceID::simulators, 0, false},
                {PieceID::wallpapers, 0, false},     {PieceID::caches, 4 * GB, false},
                {PieceID::mailMessages, GB, false},  {PieceID::logsBackups, GB / 2, false},
                {PieceID::reserved, 25 * GB, false}, {PieceID::unexplained, 0, false}};
    s.localSnapshots = 2;
    s.otherUsersUnread = true;
    t.storage.set(s);
    t.apps = {AppBundle{}, AppBundle{}};
    // The disk as the session reads it: used 300 GB of 500 GB.
    t.disk.set(DiskInfo{500 * GB, 200 * GB});
}

// A desktop where nothing can show a file: every reveal fails, after recording what it was asked.
class NowhereFileManager : public platform::FileManager {
public:
    std::vector<std::string> asked;
    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override {
        asked.insert(asked.end(), paths.begin(), paths.end());
        co_return Shown::failed;
    }
};

void clickMiddle(QmlHarness& h, QQuickItem* item) {
    QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QString valueOf(const KeyedListModel& list, int row, const QByteArray& role) {
    return list.data(list.index(row), list.roleNames().key(role)).toString();
}

QStringList keysOf(const KeyedListModel& list) {
    QStringList keys;
    for (const auto& row : list.rows()) keys << row.key;
    return keys;
}

}  // namespace

class StorageTest : public QObject {
    Q_OBJECT

private slots:
    // The categories page follows the session: measuring first, then the rows; the header's used
    // figure is the snapshot's; links ask for their section; Documents opens its breakdown.
    void categoriesFollowTheSession() {
        TestSession t(true);
        StorageCategoriesModel vm;
        vm.setSession(t.session.get());
        QVERIFY(!vm.measured());
        QCOMPARE(vm.categories()->count(), 0);

        measuredHome(t);
        t.scan({});
        QTRY_VERIFY(vm.measured());
        QCOMPARE(keysOf(*vm.categories()),
                 (QStringList{"documents", "applications", "systemData", "macOS", "developer", "otherUsers"}));
        QCOMPARE(keysOf(*vm.breakdown()),
                 (QStringList{"video", "installer", "hiddenFolders", "codeProjects", "everythingElse"}));
        QCOMPARE(vm.usedText(), formatBytes(300 * GB));

        QSignalSpy sections(&vm, &StorageCategoriesModel::sectionRequested);
        QSignalSpy pages(&vm, &StorageCategoriesModel::pageRequested);
        vm.activate(QStringLiteral("applications"));
        vm.activate(QStringLiteral("developer"));
        vm.activate(QStringLiteral("macOS"));  // read-only
        vm.activate(QStringLiteral("systemData"));
        vm.openGroup(QStringLiteral("hiddenFolders"));  // explains itself only
        vm.openGroup(QStringLiteral("video"));
        QCOMPARE(sections.size(), 2);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).at(0).toString(), QStringLiteral("systemData"));
        QCOMPARE(pages.at(1).at(1).toString(), QStringLiteral("video"));

        QVERIFY(!vm.documentsOpen());
        vm.activate(QStringLiteral("documents"));
        QVERIFY(vm.documentsOpen());

        // The cleanup list's Developer items in pip's cache and a project's dependencies: the
        // Developer row keeps its own figure and says which rows count them.
        t.scan({t.hit("tools", ".cache/pip/wheels", 200'000'000), t.hit("tools", "code/app/node_modules", 70'900'000)});
        QTRY_VERIFY(valueOf(*vm.categories(), 4, "detail").contains(formatBytes(270'900'000)));
        QCOMPARE(valueOf(*vm.categories(), 4, "detail"), QStringLiteral("Toolchains · Cleanup's ") +
                                                             formatBytes(270'900'000) +
                                                             QStringLiteral(" is in Documents and System Data"));
        QCOMPARE(valueOf(*vm.categories(), 4, "sizeText"), formatBytes(6 * GB));
        QCOMPARE(valueOf(*vm.categories(), 4, "kind"), QStringLiteral("link"));
        QCOMPARE(valueOf(*vm.categories(), 2, "kind"), QStringLiteral("page"));

        // New extras without any breakdown row: Documents turns inert and the section closes.
        t.extras = {};
        t.extras.tree = {t.home, 0, {}};
        t.scan({});
        QTRY_COMPARE(vm.breakdown()->count(), 1);  // only "everything else" is left
        t.storage.set([&] {
            StorageSnapshot s = t.storage.get();
            s.categories[0].bytes = 0;
            return s;
        }());
        t.scan({});
        QTRY_COMPARE(vm.breakdown()->count(), 0);
        QVERIFY(!vm.documentsOpen());
    }

    // A category that holds nothing shows a zero as it is, not "about 0 bytes"; any other size is
    // "about" it.
    void aZeroIsShownAsAZero_data() {
        QTest::addColumn<qint64>("developer");
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing") << qint64(0) << false << "0 bytes";
        QTest::newRow("some") << qint64(6 * GB) << true << "about 6 GB";
    }
    void aZeroIsShownAsAZero() {
        QFETCH(qint64, developer);
        QFETCH(bool, about);
        QFETCH(QString, shown);
        TestSession t(true);
        measuredHome(t);
        t.storage.set([&] {
            StorageSnapshot s = t.storage.get();
            for (auto& c : s.categories)
                if (c.id == CategoryID::developer) c.bytes = developer;
            return s;
        }());
        t.scan({});
        QTRY_VERIFY(t.session->storage().has_value());
        QmlHarness h({.dark = false, .reduceMotion = true, .accent = std::nullopt});
        QVERIFY2(h.load(QStringLiteral("StorageScreen { width: 900; height: 760 }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        QVERIFY(h.item("category_developer"));
        auto* row = h.item("category_developer");
        // Only the visible one is found.
        const auto approximate = QmlHarness::findAllNow(row, "categorySize");
        const auto exact = QmlHarness::findAllNow(row, "categoryExactSize");
        QCOMPARE(approximate.size(), about ? 1 : 0);
        QCOMPARE(exact.size(), about ? 0 : 1);
        if (about)
            QCOMPARE("about " + approximate.front()->property("sizeText").toString(), shown);
        else
            QCOMPARE(exact.front()->property("text").toString(), shown);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Files of one kind: only the user's own files of the group; a file under a counted-elsewhere
    // folder never shows; the empty state otherwise.
    void filesOfOneKind() {
        TestSession t(true);
        measuredHome(t);
        t.scan({});
        KindFilesModel vm;
        vm.setGroup(QStringLiteral("video"));
        vm.setSession(t.session.get());
        QTRY_COMPARE(vm.files()->count(), 1);
        QCOMPARE(vm.title(), QStringLiteral("Videos"));
        QCOMPARE(valueOf(*vm.files(), 0, "folder"), QStringLiteral("~/Videos"));
        vm.setGroup(QStringLiteral("hiddenFolders"));
        QCOMPARE(vm.files()->count(), 0);
        QCOMPARE(vm.symbol(), QStringLiteral("eye.slash"));
    }

    // The four pages in both appearances, with no QML warning: categories with the breakdown open,
    // files of one kind, the empty files page, System Data with its popover; Back and Alt+Left.
    void pagesLightAndDark() {
        TestSession t(true);
        measuredHome(t);
        t.scan({t.hit("tools", ".cache/pip/wheels", 200'000'000), t.hit("tools", "code/app/node_modules", 70'900'000)});
        QTRY_VERIFY(t.session->storage().has_value());
        for (const bool dark : {false, true}) {
            QmlHarness h({.dark = dark, .reduceMotion = true, .accent = std::nullopt});
            h.context().setSystemName(QStringLiteral("Debian GNU/Linux"));
            auto files = std::make_unique<NowhereFileManager>();
            auto* nowhere = files.get();
            h.context().setFileManager(std::move(files));
            QVERIFY2(h.load(QStringLiteral("StorageScreen { width: 900; height: 760 }")),
                     qPrintable(h.warnings().join('\n')));
            h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
            QTRY_VERIFY(h.item("category_documents")->width() > 0);
            // A page still sliding in takes no clicks: each step waits for the slide's end.
            const auto atRest = [&h] { return !h.item("storageStack")->property("busy").toBool(); };
            QVERIFY(h.click("category_documents"));
            QTRY_VERIFY(h.item("breakdown")->isVisible() && h.item("group_video")->height() > 0);
            h.shoot("storage", "categories");

            QVERIFY(h.click("group_video"));
            QTRY_VERIFY(h.item("kindFiles") && h.item("file_0") && atRest());
            h.shoot("storage", "files");

            // A reveal that nothing could show is said in the page's strip, under the list, until
            // dismissed.
            auto* strip = h.item("filesRevealStrip");
            QVERIFY(strip && !strip->isVisible());
            QVERIFY(h.click("revealButton"));
            QTRY_VERIFY(strip->isVisible());
            QCOMPARE(nowhere->asked, std::vector<std::string>{t.home + "/Videos/holiday.mkv"});
            QCOMPARE(strip->property("text").toString(),
                     QString("No file manager could be opened to show \u201Choliday.mkv\u201D."));
            QCOMPARE(strip->property("tone").toString(), QStringLiteral("warning"));
            h.shoot("storage", "files-reveal-failed");
            const auto dismiss = h.items(strip, "outcomeDismiss");
            QCOMPARE(dismiss.size(), 1);
            clickMiddle(h, dismiss.front());
            QTRY_VERIFY(!strip->isVisible());
            QTest::keyClick(&h.view(), Qt::Key_Left, Qt::AltModifier);
            QTRY_VERIFY(!h.findNow("kindFiles"));

            QTRY_VERIFY(h.item("group_everythingElse") && atRest());
            QVERIFY(h.click("group_everythingElse"));
            QTRY_VERIFY(h.item("filesEmpty")->isVisible() && atRest());
            h.shoot("storage", "files-empty");
            QVERIFY(h.click("storageBack"));
            QTRY_VERIFY(!h.findNow("kindFiles") && atRest());

            QVERIFY(h.click("category_systemData"));
            QTRY_VERIFY(h.item("whyButton_unexplained") && atRest());
            h.shoot("storage", "system-data");
            QVERIFY(h.click("whyButton_unexplained"));
            QTRY_VERIFY(h.item("systemData")->property("whyShown").toBool());
            h.shoot("storage", "system-data-why");
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // Tab reaches every control each page shows enabled: the categories with the breakdown open,
    // the files of one kind, System Data.
    void tabReachesEveryControl() {
        TestSession t(true);
        measuredHome(t);
        t.scan({});
        QTRY_VERIFY(t.session->storage().has_value());
        QmlHarness h({.dark = false, .reduceMotion = true, .accent = std::nullopt});
        QVERIFY2(h.load(QStringLiteral("StorageScreen { width: 900; height: 760 }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        QTRY_VERIFY(h.item("category_documents")->width() > 0);
        const auto walk = [&h](const char* page) {
            const QStringList missed = missedByTab(h.view());
            return missed.isEmpty() ? QString() : QString::fromLatin1(page) + ": " + missed.join(QStringLiteral(", "));
        };
        QVERIFY(h.click("category_documents"));
        QTRY_VERIFY(h.item("breakdown")->isVisible() && h.item("group_video")->height() > 0);
        QTRY_COMPARE(walk("categories"), QString());
        QVERIFY(h.click("group_video"));
        QTRY_VERIFY(h.item("kindFiles") && h.item("file_0"));
        QTRY_COMPARE(walk("files"), QString());
        QVERIFY(h.click("storageBack"));
        QTRY_VERIFY(!h.findNow("kindFiles"));
        // Opened by keys, the page takes the keyboard under its title, so a screen reader says where
        // it is.
        h.item("category_systemData")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_VERIFY(h.findNow("systemData"));
        const auto onThePage = [&] {
            QQuickItem* holder = h.view().activeFocusItem();
            return holder && (holder == h.item("systemData") || h.item("systemData")->isAncestorOf(holder));
        };
        QTRY_VERIFY(onThePage());
        QCOMPARE(testing::unnamed({h.view().activeFocusItem()}), QStringList());
        QVERIFY(h.item("whyButton_unexplained"));
        QTRY_COMPARE(walk("system data"), QString());

        // "Why?" opened by keys is heard whole and takes the keyboard; Escape gives it back.
        QQuickItem* why = h.item("whyButton_unexplained");
        why->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(h.item("systemData")->property("whyShown").toBool());
        const testing::HeardPopup heard = testing::heardPopup(why->findChild<QObject*>("whyPopover"));
        QCOMPARE(heard.role, QAccessible::Dialog);
        QCOMPARE(heard.name, QStringLiteral("Why some space can't be explained"));
        QVERIFY2(
            heard.description.startsWith(QStringLiteral("Some folders can't be read without administrator rights")) &&
                heard.description.endsWith(QStringLiteral("There's nothing you need to do.")),
            qPrintable(heard.description));
        QCOMPARE(heard.firstText, heard.name);
        // The keyboard is on its title: a screen reader hears the popover come into focus.
        const auto holder = [&] {
            QQuickItem* item = h.view().activeFocusItem();
            return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        };
        QTRY_VERIFY(holder() && holder()->role() == QAccessible::Heading);
        QCOMPARE(holder()->text(QAccessible::Name), heard.name);
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTRY_VERIFY(!h.item("systemData")->property("whyShown").toBool());
        QTRY_VERIFY(why->hasActiveFocus());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(StorageTest)
#include "storage_test.moc"
