// SPDX-License-Identifier: GPL-3.0-or-later
// The results and all-clean screens: their figures, the undo and empty-from-Trash flows over a
// real session, a screen rebuilt mid-clean, and the whole road from scan to all clean on screen.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>

#include "app/components/text/formatters.h"
#include "app/views/cleanup/all_clean_model.h"
#include "app/views/cleanup/cleanup_model.h"
#include "app/views/cleanup/done_model.h"
#include "cleanup_session.h"
#include "core/rules/rule_book.h"
#include "model_context.h"
#include "platform/device_sources.h"
#include "popup_heard.h"
#include "qml_harness.h"
#include "support/path_text.h"
#include "tab_chain.h"
#include "test_support/manual_sleeper.h"

using namespace quillmoor;
using quillmoor::testing::cleanWith;
using quillmoor::testing::item;
using quillmoor::testing::keys;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::rule;
using quillmoor::testing::TestSession;
using Kind = QuillmoorSession::Phase::Kind;

namespace {

constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();

CleanReport report(std::int64_t deleted, std::int64_t trashed, std::map<std::string, std::string> failures = {}) {
    CleanReport r(QUuid::createUuid());
    r.deletedBytes = deleted;
    r.trashedBytes = trashed;
    r.failures = std::move(failures);
    return r;
}

QStringList failureRows(DoneModel& model) {
    QStringList out;
    for (const auto& row : model.failures()->rows())
        out << row.values[0].toString() + QStringLiteral(" | ") + row.values[1].toString();
    return out;
}

// Removes the entry of the Trash that holds `name` (the user emptied it elsewhere).
void emptyFromTrashBehindOurBack(const TestSession& t, const QString& name) {
    QDir files(QString::fromStdString(t.trash.homeFolder()) + QStringLiteral("/files"));
    for (const auto& entry : files.entryList(QDir::Files))
        if (entry.startsWith(name)) QVERIFY(QFile::remove(files.filePath(entry)));
}

// A folder under home (made when missing) and the hit a scan reports for it.
Hit folderHit(const TestSession& t, const std::string& ruleID, const std::string& relative, std::int64_t bytes,
              std::int64_t unremovable = 0) {
    const std::string path = t.home + "/" + relative;
    QDir().mkpath(QString::fromStdString(path));
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return Hit{ruleID, path, bytes, std::uint64_t(st.st_ino), Date::fromTimespec(st.st_mtim), true, unremovable};
}

// A file of `size` bytes at `path`; the bytes it takes on the disk.
std::int64_t writeAllocated(const std::string& path, qint64 size) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(QByteArray(size, 'j'));
    file.close();
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return std::int64_t(st.st_blocks) * 512;
}

}  // namespace

class ResultsTest : public QObject {
    Q_OBJECT

private slots:
    // Headline, Undo and its help, the empty link, for deletions, Trash moves and both.
    void resultFigures() {
        struct Case {
            const char* name;
            CleanReport report;
            std::int64_t freed, trashed;
            QString headline;
            bool large, canUndo;
            QString help;
            QString shown;  // as laid out: phrases kept whole (no-break spaces), no repeated hint
            bool bar;
        };
        const QString rebuilds = QStringLiteral("Nothing to undo — everything cleaned rebuilds itself");
        const QString deleted = QStringLiteral("Nothing to undo — the Trash items were permanently deleted");
        const std::vector<Case> cases{
            {"deleted only", report(3 * GB, 0), 3 * GB, 0, "Freed 3 GB", true, false, rebuilds, "Freed_3_GB", true},
            {"trashed only", report(0, 2 * GB), 0, 2 * GB, "Moved 2 GB to the Trash · Empty Trash to free it", false,
             true, "", "Moved_2_GB_to_the_Trash", false},
            {"both", report(GB, 2 * GB), GB, 2 * GB, "Freed 1 GB · 2 GB moved to Trash", false, true, "",
             "Freed_1_GB · 2_GB_moved_to_Trash", true},
            {"trash emptied here", report(GB, 2 * GB), 3 * GB, 0, "Freed 3 GB", true, false, deleted, "Freed_3_GB",
             true},
            {"trash left some other way", report(0, 2 * GB), 0, 0, "Freed 0 bytes", true, false, "", "Freed_0_bytes",
             false},
            {"nothing at all", report(0, 0), 0, 0, "Nothing could be cleaned", false, false, "",
             "Nothing_could_be_cleaned", false},
        };
        for (const auto& c : cases) {
            DoneModel m;
            m.setInputs({c.report, {500 * GB, 100 * GB}, c.freed, c.trashed, 100 * GB, "/home/ana"});
            QCOMPARE(m.headlineText(), c.headline);
            QVERIFY2(m.headlineLarge() == c.large, c.name);
            QVERIFY2(m.canUndo() == c.canUndo, c.name);
            QVERIFY2(m.canEmpty() == c.canUndo, c.name);
            QCOMPARE(m.undoHelp(), c.help);
            QCOMPARE(m.headlineShown(), QString(c.shown).replace(QLatin1Char('_'), QChar(0x00A0)));
            QCOMPARE(m.headlineAt(1.0), m.headlineShown());
            QVERIFY2(m.barShown() == c.bar, c.name);
        }
        // Nothing changed on the disk: no "was" of the same figure, and the Trash holds what moved.
        DoneModel still;
        still.setInputs({report(0, 2 * GB), {500 * GB, 100 * GB}, 0, 2 * GB, 100 * GB, "/home/ana"});
        QCOMPARE(still.freeText(), QStringLiteral("100 GB free \u00B7 the Trash still holds it"));

        // The big headline counts up from zero; the two-part one does not.
        DoneModel rolling;
        rolling.setInputs({report(3 * GB, 0), {500 * GB, 100 * GB}, 3 * GB, 0, 97 * GB, "/home/ana"});
        QCOMPARE(rolling.headlineAt(0), QStringLiteral("Freed\u00A00\u00A0bytes"));
        QCOMPARE(rolling.headlineAt(0.5), QStringLiteral("Freed\u00A01.5\u00A0GB"));
        QCOMPARE(rolling.freeText(), QStringLiteral("100 GB free now · was 97 GB"));
        QCOMPARE(rolling.beforeShare(), 97.0 / 500.0);
        QCOMPARE(rolling.nowShare(), 0.2);

        // The confirmed delete changes the help once the Trash items are gone.
        DoneModel emptying;
        const auto both = report(0, 2 * GB);
        emptying.setInputs({both, {500 * GB, 100 * GB}, 0, 2 * GB, 100 * GB, "/home/ana"});
        QCOMPARE(emptying.emptyTitle(), QStringLiteral("Permanently delete 2 GB?"));
        emptying.confirmEmpty();
        QCOMPARE(emptying.undoHelp(), QString());
        emptying.setInputs({both, {500 * GB, 102 * GB}, 2 * GB, 0, 0, "/home/ana"});
        QCOMPARE(emptying.undoHelp(), deleted);
        // The free space before stays what it was when the report first came.
        QCOMPARE(emptying.freeText(), QStringLiteral("102 GB free now · was 100 GB"));
        // Another report starts afresh.
        emptying.setInputs({report(0, GB), {500 * GB, 102 * GB}, 0, GB, 101 * GB, "/home/ana"});
        QCOMPARE(emptying.freeText(), QStringLiteral("102 GB free now · was 101 GB"));
        QVERIFY(!emptying.emptied());
    }

    // Free space now against before: both figures written alike; a move to the Trash that freed
    // nothing says the Trash still holds it; less free space than before never reads as a "was".
    void freeSpaceLine_data() {
        QTest::addColumn<qint64>("freed");
        QTest::addColumn<qint64>("trashed");
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("moved to the Trash, a little less free")
            << qint64(0) << qint64(GB) << qint64(70'510'000'000) << qint64(70'500'000'000)
            << "70.5 GB free \u00B7 the Trash still holds it";
        QTest::newRow("moved to the Trash, others freed a little")
            << qint64(0) << qint64(GB) << qint64(70'500'000'000) << qint64(70'510'000'000)
            << "70.51 GB free now \u00B7 was 70.50 GB";
        QTest::newRow("freed: the same precision in both")
            << qint64(10'000'000) << qint64(0) << qint64(70'500'000'000) << qint64(70'510'000'000)
            << "70.51 GB free now \u00B7 was 70.50 GB";
        QTest::newRow("freed: both need fewer digits")
            << qint64(3 * GB) << qint64(0) << qint64(97 * GB) << qint64(100 * GB) << "100 GB free now \u00B7 was 97 GB";
        QTest::newRow("freed across a unit: the larger one's")
            << qint64(50'000'000) << qint64(0) << qint64(980'000'000) << qint64(1'030'000'000)
            << "1.03 GB free now \u00B7 was 0.98 GB";
        QTest::newRow("freed, others wrote more: no was")
            << qint64(GB) << qint64(0) << qint64(100 * GB) << qint64(99'500'000'000) << "99.5 GB free";
        QTest::newRow("freed and moved") << qint64(GB) << qint64(2 * GB) << qint64(100 * GB) << qint64(101 * GB)
                                         << "101 GB free now \u00B7 was 100 GB";
        QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(100 * GB) << qint64(100 * GB) << "100 GB free";
    }
    void freeSpaceLine() {
        QFETCH(qint64, freed);
        QFETCH(qint64, trashed);
        QFETCH(qint64, before);
        QFETCH(qint64, now);
        QFETCH(QString, text);
        DoneModel m;
        m.setInputs({report(freed, trashed), {500 * GB, now}, freed, trashed, before, "/home/ana"});
        QCOMPARE(m.freeText(), text);
    }

    // Skipped items: counted, sorted by path, home shown as "~", odd names readable, reasons verbatim.
    void skippedItems() {
        const std::string denied = "/home/ana/Downloads/locked.dmg";
        auto r = report(GB, 0,
                        {{"/home/ana/Downloads/zeta.zip", "It is in use by another program."},
                         {denied, "You do not have permission to move it to the Trash."},
                         {"/home/ana", "Not a thing we clean."},
                         {"/home/ana/bad-\xff\xfe-name", "It changed since the scan."},
                         {"/var/tmp/outside", "It is outside your home folder."}});
        r.permissionDenied = {denied};
        DoneModel m;
        m.setInputs({r, {500 * GB, 100 * GB}, GB, 0, 99 * GB, "/home/ana"});
        QCOMPARE(m.failuresLabel(), QStringLiteral("5 items skipped"));
        QCOMPARE(failureRows(m),
                 (QStringList{"/home/ana | Not a thing we clean.",
                              "~/Downloads/locked.dmg | You do not have permission to move it to the Trash.",
                              "~/Downloads/zeta.zip | It is in use by another program.",
                              QStringLiteral("~/bad-\uFFFD\uFFFD-name | It changed since the scan."),
                              "/var/tmp/outside | It is outside your home folder."}));
        m.setInputs({report(GB, 0, {{"/x", "Gone."}}), {500 * GB, 100 * GB}, GB, 0, 99 * GB, "/home/ana"});
        QCOMPARE(m.failuresLabel(), QStringLiteral("1 item skipped"));
        QCOMPARE(m.failures()->count(), 1);
    }

    // A clean that took nothing is no success: no tick, no "Freed 0 bytes", and the reasons open at
    // once. One that freed part says both: what it freed, and of each item what stayed and why.
    void nothingOrPartCleaned() {
        const std::string appx = "/home/ana/.cache/appx";
        auto nothing = report(0, 0, {{appx, "\u201csub\u201d inside can't be changed"}});
        nothing.stayed = {{appx, {2, 9'420'000}}};
        DoneModel none;
        none.setInputs({nothing, {500 * GB, 72'780'000'000}, 0, 0, 72'780'000'000, "/home/ana"});
        QVERIFY(none.nothingCleaned());
        QCOMPARE(none.headlineText(), QStringLiteral("Nothing could be cleaned"));
        QCOMPARE(none.headlineAt(0), none.headlineShown());
        QVERIFY(!none.barShown());
        QCOMPARE(none.undoHelp(), QString());
        QCOMPARE(failureRows(none),
                 QStringList{QStringLiteral("~/.cache/appx | 2 files (9.4 MB) stayed \u2014 \u201csub\u201d inside "
                                            "can't be changed")});

        auto part = report(32'500'000, 0, {{appx, "\u201csub\u201d inside can't be changed"}});
        part.stayed = {{appx, {2, 17'000'000}}};
        part.partlyRemoved = {{appx, 500'000}};
        part.cleanedIDs = {"/home/ana/.cache/other"};
        DoneModel some;
        some.setInputs({part, {500 * GB, 72'780'000'000}, 32'500'000, 0, 72'750'000'000, "/home/ana"});
        QVERIFY(!some.nothingCleaned());
        QCOMPARE(some.headlineText(), QStringLiteral("Freed 32.5 MB"));
        QCOMPARE(failureRows(some),
                 QStringList{QStringLiteral("~/.cache/appx | 2 files (17 MB) stayed \u2014 \u201csub\u201d inside "
                                            "can't be changed")});

        for (DoneModel* m : {&none, &some}) {
            QmlHarness h;
            h.view().setInitialProperties({{QStringLiteral("result"), QVariant::fromValue(m)}});
            QVERIFY2(h.load(QStringLiteral("qrc:/qml/Quillmoor/views/cleanup/DoneView.qml")),
                     qPrintable(h.warnings().join(QLatin1Char('\n'))));
            // The headline counts up to its figure.
            QTRY_COMPARE(h.item("doneHeadline")->property("text").toString().replace(QChar(0x00A0), QLatin1Char(' ')),
                         m->headlineText());
            QCOMPARE(h.item("doneCheck")->isVisible(), m == &some);
            QCOMPARE(h.item("skippedList")->isVisible(), m == &none);
            h.waitForRest();
            h.shoot("results", m == &none ? "nothing-cleaned" : "part-cleaned");
        }
    }

    // The headline's lines break only between its parts, and the break takes the separator away:
    // no line ends (or starts) with " · ". A part too wide for a line wraps between its words.
    void phraseLinesBreakBetweenParts() {
        struct Case {
            const char* name;
            QString text;  // '_' for a no-break space
            double room;   // in characters
            QString lines;
        };
        const std::vector<Case> cases{
            {"fits on one line", "Freed_433_MB · 41.9_MB_moved_to_Trash", 40, "Freed_433_MB ·_41.9_MB_moved_to_Trash"},
            {"exactly fits", "Freed_433_MB · 41.9_MB_moved_to_Trash", 37, "Freed_433_MB ·_41.9_MB_moved_to_Trash"},
            {"one part a line", "Freed_433_MB · 41.9_MB_moved_to_Trash", 36, "Freed_433_MB\n41.9_MB_moved_to_Trash"},
            {"two of three on the first line", "A_a · B_b · C_c_c", 9, "A_a ·_B_b\nC_c_c"},
            {"two of three on the second line", "A_a_a_a_a_a · B_b · C_c", 11, "A_a_a_a_a_a\nB_b ·_C_c"},
            {"a part too wide wraps by words", "Freed_1_GB · 2_GB_moved_to_the_Trash", 20,
             "Freed_1_GB\n2 GB moved to the Trash"},
            {"one part", "Freed_3_GB", 4, "Freed 3 GB"},
            {"nothing", "", 10, ""},
        };
        const auto nbsp = [](QString text) { return text.replace(QLatin1Char('_'), QChar(0x00A0)); };
        for (const auto& c : cases) {
            const QString lines = phraseLines(
                nbsp(c.text), [](const QString& line) { return double(line.size()); }, c.room);
            QVERIFY2(lines == nbsp(c.lines), qPrintable(QStringLiteral("%1: %2").arg(c.name, lines)));
        }
    }

    // On screen, the two-part headline of a clean that deleted and trashed wraps between its parts
    // in a narrow window: every line break is one of the model's, none after a separator. In a
    // wider one the skipped item's reason shows whole beside its path, which has room for both.
    void resultLinesAreWhole() {
        DoneModel done;
        done.setInputs(
            {report(433'000'000, 41'900'000,
                    {{"/home/ana/.cache/webapp", "Couldn\u2019t delete \u201crootlocked\u201d: Permission denied"}}),
             {500 * GB, 100 * GB},
             433'000'000,
             41'900'000,
             99 * GB,
             "/home/ana"});
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("Item { width: 420; height: 620; property DoneModel fixture: null\n"
                                       "  Loader { anchors.fill: parent; active: parent.fixture !== null\n"
                                       "    sourceComponent: DoneView { result: fixture; skippedOpen: true } } }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("fixture", QVariant::fromValue<QObject*>(&done));
        auto* headline = h.item("doneHeadline");
        // Past the entrance: the whole two-part headline.
        QTRY_VERIFY(headline->property("text").toString().contains(QStringLiteral("Trash")));
        const QStringList lines = headline->property("text").toString().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        for (const auto& line : lines) QVERIFY2(!line.trimmed().endsWith(QChar(0x00B7)), qPrintable(line));
        QCOMPARE(headline->property("lineCount").toInt(), lines.size());

        // A wider window: the skipped list has room for the path and the whole reason.
        h.root()->setWidth(700);
        auto* reason = h.items(h.root(), "skippedReason").first();
        QTRY_COMPARE(reason->property("lineCount").toInt(), 1);
        QVERIFY(!reason->property("truncated").toBool());
        h.shoot("cleanup", "results-narrow");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "results-narrow");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // On the results the keyboard reaches only what they show: Tab never lands on the findings
    // underneath. The skipped items' toggle shows its focus ring, and Space opens it.
    void resultsTakeTheKeyboard() {
        TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        // Gone since the scan: skipped.
        std::filesystem::remove(t.home + "/.cache/pip");
        vm->requestClean();
        vm->clean();
        auto* results = h.item("results");
        auto* toggle = h.shownItem("skippedToggle");
        h.waitForRest();
        // What the results cover is not on screen, so a screen reader hears none of it showing.
        for (const char* covered : {"cleanButton", "search", "findingsList"})
            QVERIFY2(!h.item(covered)->isVisible(), covered);

        const QList<QQuickItem*> met = testing::walkTab(h.view());
        QVERIFY(met.size() >= 2);
        for (auto* item : met) {
            if (item->inherits("QQuickRootItem")) continue;  // where the walk started
            QVERIFY2(
                item == results || results->isAncestorOf(item),
                qPrintable(item->objectName() + QLatin1Char(' ') + QLatin1String(item->metaObject()->className())));
        }
        const QStringList missed = testing::controlsMissed(h.view(), met);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        toggle->forceActiveFocus(Qt::TabFocusReason);
        const auto rings = toggle->findChildren<QQuickItem*>();
        QTRY_VERIFY(std::any_of(rings.begin(), rings.end(), [](QQuickItem* ring) {
            return ring->inherits("QQuickRectangle") && ring->isVisible() && ring->opacity() > 0.99;
        }));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(results->property("skippedOpen").toBool());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // By keyboard through a clean and its undo: the results take the keyboard on their first action,
    // the empty-from-Trash alert opens and is cancelled, and Undo hands the keyboard on to the screen
    // it comes back to. Each stop has a name.
    void aCleanAndItsUndoByKeyboard() {
        TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        vm->toggleExpanded("downloads");
        vm->toggleItem(CleanupModel::itemKey(t.home + "/Downloads/holiday.zip"));
        vm->requestClean();
        vm->clean();
        QPointer<QQuickItem> results = h.item("results");
        const auto holder = [&] { return h.view().activeFocusItem(); };
        QTRY_VERIFY(holder() && holder()->objectName() == QLatin1String("emptyTrashed"));
        QVERIFY2(testing::unnamed({holder()}).isEmpty(), qPrintable(testing::unnamed({holder()}).join(", ")));

        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(h.item("confirmEmptyTitle")->isVisible());
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTRY_VERIFY(!h.item("confirmEmptyTitle")->isVisible());
        QTest::keyClick(&h.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(!results);
        // Nothing is ticked after the undo: the all-clean screen, on its first tick box.
        QTRY_VERIFY(holder() && h.item("allClean")->isAncestorOf(holder()) && holder()->activeFocusOnTab());
        QVERIFY2(testing::unnamed({holder()}).isEmpty(), qPrintable(testing::unnamed({holder()}).join(", ")));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // An undo record that could not be saved is told in one sentence, home shown as "~"; Undo
    // stays, since the moves were journaled before they happened.
    void ledgerNotSaved() {
        DoneModel m;
        m.setInputs({report(0, 2 * GB), {500 * GB, 100 * GB}, 0, 2 * GB, 100 * GB, "/home/ana"});
        QCOMPARE(m.ledgerNote(), QString());
        auto failed = report(0, 2 * GB);
        // The ledger's file is written with the home as "~" only when it lies in the home; the
        // screen below shows the last case.
        struct Case {
            std::string file;
            std::string error;
            QString note;
        };
        for (const auto& c : std::vector<Case>{
                 {"/srv/home/ana/ledger.json", "Couldn't write \"/srv/home/ana/ledger.json\": Read-only file system.",
                  "Couldn't write \"/srv/home/ana/ledger.json\": Read-only file system."},
                 {"/home/anabel/ledger.json", "Couldn't write \"/home/anabel/ledger.json\": Read-only file system.",
                  "Couldn't write \"/home/anabel/ledger.json\": Read-only file system."},
                 {"/home/ana/.local/share/quillmoor/ledger.json", "Couldn't create the folder for the undo ledger.",
                  "Couldn't create the folder for the undo ledger."},
                 {"/home/ana/.local/share/quillmoor/ledger.json",
                  "Couldn't write \"/home/ana/.local/share/quillmoor/ledger.json\": No space left on device.",
                  "Couldn't write \"~/.local/share/quillmoor/ledger.json\": No space left on device."}}) {
            failed.ledgerFile = c.file;
            failed.ledgerError = c.error;
            m.setInputs({failed, {500 * GB, 100 * GB}, 0, 2 * GB, 100 * GB, "/home/ana"});
            QCOMPARE(m.ledgerNote(), QStringLiteral("The undo record of this clean was not saved — ") + c.note);
        }
        QVERIFY(m.canUndo());
        QCOMPARE(m.failures()->count(), 0);

        QmlHarness h;
        h.view().setInitialProperties({{QStringLiteral("result"), QVariant::fromValue(&m)}});
        QVERIFY2(h.load(QStringLiteral("qrc:/qml/Quillmoor/views/cleanup/DoneView.qml")),
                 qPrintable(h.warnings().join(QLatin1Char('\n'))));
        h.waitForRest();
        QTRY_VERIFY(h.item("ledgerNote")->isVisible());
        QCOMPARE(h.item("ledgerNote")->property("text").toString(), m.ledgerNote());
        QVERIFY(h.item("doneUndo")->isEnabled());
        h.shoot("results", "ledger-not-saved");
    }

    // The reclaim note, and figures at the ends of the 64-bit range that must neither overflow
    // nor leave the bar.
    void reclaimNoteAndExtremes() {
        struct Case {
            std::int64_t freed, before, now;
            bool note;
        };
        for (const auto& c : std::vector<Case>{{5 * GB, 10 * GB, 13'500'000'000, true},
                                               {5 * GB, 10 * GB, 14 * GB, false},
                                               {GB, 10 * GB, 10 * GB, false},
                                               {GB, 10 * GB, 10 * GB - 1, true},
                                               {maxBytes, std::numeric_limits<std::int64_t>::min(), maxBytes, false},
                                               {std::numeric_limits<std::int64_t>::min(), maxBytes, 0, false}}) {
            DoneModel m;
            m.setInputs({report(0, 0), {500 * GB, c.now}, c.freed, 0, c.before, "/h"});
            QCOMPARE(m.reclaiming(), c.note);
            QVERIFY(m.nowShare() >= 0 && m.nowShare() <= 1);
            QVERIFY(m.beforeShare() >= 0 && m.beforeShare() <= 1);
        }
        DoneModel huge;
        huge.setInputs({report(maxBytes, maxBytes), {0, maxBytes}, maxBytes, 0, 0, "/h"});
        QCOMPARE(huge.nowShare(), 1.0);  // a total of 0 counts as 1, and the fill stays in the track
        QCOMPARE(huge.headlineAt(0.9999999999), QStringLiteral("Freed\u00A09.22\u00A0EB"));
        QCOMPARE(huge.headlineText(), QStringLiteral("Freed 9.22 EB"));
        CleanReport sum;
        sum.add(report(maxBytes, maxBytes));
        sum.add(report(maxBytes, 1));
        QCOMPARE(sum.deletedBytes, maxBytes);
        QCOMPARE(sum.freedBytes(), maxBytes);
        QCOMPARE(sum.cleanedBytes(), maxBytes);
    }

    // The reclaim note names the operating system as its os-release file does, "Linux" without one.
    void reclaimNoteNamesTheSystem() {
        DoneModel unnamed;
        unnamed.setInputs({report(5 * GB, 0), {500 * GB, 10 * GB}, 5 * GB, 0, 10 * GB, "/h"});
        QCOMPARE(unnamed.reclaimNote(),
                 QStringLiteral("Linux is still reclaiming some space \u2014 it can take a minute to show up."));

        QTemporaryDir etc;
        QFile release(etc.filePath(QStringLiteral("os-release")));
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.write("PRETTY_NAME=\"Fixture OS 3 (tidy)\"\nNAME=\"Fixture OS\"\nVERSION_ID=3\n");
        release.close();
        const auto name = platform::osName({release.fileName().toStdString()});
        QVERIFY(name);

        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3 * GB)});
        QmlHarness h;
        h.context().setSystemName(displayText(*name));
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        // The disk shows none of the 3 GB freed yet.
        QVERIFY(cleanWith(t, *vm, {}));  // the caches are ticked already
        QCOMPARE(h.shownItem("reclaimNote")->property("text").toString(),
                 QStringLiteral("Fixture OS is still reclaiming some space \u2014 it can take a minute to show up."));
        h.waitForRest();
        h.shoot("results", "reclaiming");
    }

    // The all-clean screen's lists and lines.
    void allCleanFigures() {
        const std::vector<Finding> findings{
            Finding(rule("small", "", CleanAction::trash), {item("/h/s", 5)}),
            Finding(rule("lockedReview", "", CleanAction::trash, Safety::review), {item("/h/l", 50, true)}),
            Finding(rule("lockedSafe", "", CleanAction::trash), {item("/h/ls", 70, true)}),
            Finding(rule("tieA", "", CleanAction::deleteRegenerable), {item("/h/a", 20)}),
            Finding(rule("system", "", CleanAction::none, Safety::keep), {item("/h/k", 3 * GB)}),
            Finding(rule("tieB", "", CleanAction::trash, Safety::review), {item("/h/b", 20)}),
            Finding(rule("photos", "", CleanAction::none, Safety::keep), {item("/h/p", 0)}),
        };
        AllCleanInputs in;
        in.ready = true;
        in.findings = std::make_shared<const std::vector<Finding>>(findings);
        in.stats = FindingStats::all(findings, Selection{});
        in.disk = {500 * GB, 125 * GB};
        in.reviewable = 45;
        AllCleanModel m;
        m.setInputs(in);
        QCOMPARE(keys(*m.worth()), (QStringList{"f:lockedReview", "f:tieA", "f:tieB", "f:small"}));
        QCOMPARE(m.worthHeader(), QStringLiteral("STILL WORTH A LOOK · 45 bytes · you decide"));
        QCOMPARE(m.keepText(), QStringLiteral("Keep: system, photos — Quillmoor never touches these · 3 GB"));
        QCOMPARE(m.freedTodayText(), QString());
        QCOMPARE(m.freeNowText(), QStringLiteral("125 GB"));
        QCOMPARE(m.freeShare(), 0.25);
        QVERIFY(!m.canUndo());

        in.lastBatchTrashed = 2 * GB;
        in.freedToday = 7 * GB;
        m.setInputs(in);
        QVERIFY(m.canUndo());
        QCOMPARE(m.undoHelp(), QStringLiteral("Put back the 2 GB the last clean moved to the Trash"));
        QCOMPARE(m.freedTodayText(), QStringLiteral("7 GB"));
        in.ready = false;
        in.scanning = true;
        in.disk = {0, 5};
        m.setInputs(in);
        QVERIFY(!m.canUndo());  // never while a scan runs
        QVERIFY(m.checking());
        QCOMPARE(m.freeShare(), 0.0);
        m.setInputs({});
        QVERIFY(keys(*m.worth()).isEmpty());
        QCOMPARE(m.keepText(), QString());
    }

    // With the rule book the app ships, a clean moves the Maven repository to the Trash, and a
    // program then makes a named pipe inside it there. Deleting the clean's Trash items for good
    // takes the jars and leaves the pipe with its folders: only what went counts as freed, the
    // results say what stayed and why, and Undo puts back the rest.
    void emptyThatLeavesAPipe() {
        TestSession t;
        *t.book = RuleBook::bundled();
        const std::string repo = t.home + "/.m2/repository";
        QVERIFY(QDir().mkpath(QString::fromStdString(repo + "/org")));
        const std::int64_t jars =
            writeAllocated(repo + "/org/lib.jar", 1'000'000) + writeAllocated(repo + "/top.jar", 1'000'000);
        t.scan({folderHit(t, "mavenRepository", ".m2/repository", 5'000'000)});
        CleanupModel model;
        QVERIFY(cleanWith(t, model, "mavenRepository"));
        DoneModel* result = model.result();
        QCOMPARE(result->headlineText(), QStringLiteral("Moved 5 MB to the Trash · Empty Trash to free it"));
        const auto moved = QCoro::waitFor(t.ledger->all());
        QCOMPARE(moved.size(), std::size_t(1));
        const std::string pipe = moved.front().trashed + "/org/pipe";
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);

        result->confirmEmpty();
        model.emptyTrashed();
        QTRY_VERIFY(!result->emptyNote().isEmpty());
        QCOMPARE(
            result->emptyNote(),
            QStringLiteral("Deleted %1 for good · %2 stayed in the Trash\n~/.m2/repository — \u201corg/pipe\u201d "
                           "inside is a named pipe a program may be using — it stays, with the folders that hold it")
                .arg(formatBytes(jars), formatBytes(5'000'000 - jars)));
        QTRY_COMPARE(
            result->headlineText(),
            QStringLiteral("Freed %1 · %2 moved to Trash").arg(formatBytes(jars), formatBytes(5'000'000 - jars)));
        QVERIFY(result->canUndo());
        struct stat st {};
        QVERIFY(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

        model.undo();
        QTRY_VERIFY(t.session->phase().is(Kind::ready));
        QCOMPARE(model.undoAlertText(), QString());
        QVERIFY(::lstat((repo + "/org/pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        QVERIFY(!QFile::exists(QString::fromStdString(repo + "/org/lib.jar")));
    }

    // With the rule book the app ships, caches the user may not change are found but locked, so
    // nothing is left to clean safely: the all-clean screen says how much stays and why.
    void allCleanSaysWhatStays() {
        TestSession t;
        *t.book = RuleBook::bundled();
        t.scan({folderHit(t, "userCaches", ".cache/pip-root", 21'000'000, 21'000'000),
                folderHit(t, "userCaches", ".cache/other-root", 3'000'000, 3'000'000)});
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_VERIFY(vm->allClean());
        QCOMPARE(h.shownItem("stayLine")->property("text").toString(),
                 QStringLiteral("24 MB stays that no clean can take · the largest, ~/.cache/pip-root: the folder "
                                "holding it can't be changed"));
        h.waitForRest();
        h.shoot("allclean", "what-stays");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Deleting this clean's Trash items twice: the second time there is nothing left to free.
    void emptyTrashedTwice() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3 * GB), t.hit("downloads", "Downloads/a.zip", 2 * GB)});
        CleanupModel model;
        QVERIFY(cleanWith(t, model, "downloads"));
        auto* result = model.result();
        QCOMPARE(result->headlineText(), QStringLiteral("Freed 3 GB · 2 GB moved to Trash"));
        QVERIFY(result->canEmpty());
        QCOMPARE(result->undoHelp(), QString());

        result->confirmEmpty();
        model.emptyTrashed();
        QTRY_COMPARE(t.session->lastBatchTrashedBytes(), qint64(0));
        QTRY_COMPARE(result->headlineText(), QStringLiteral("Freed 5 GB"));
        QVERIFY(!result->canUndo());
        QCOMPARE(result->undoHelp(), QStringLiteral("Nothing to undo — the Trash items were permanently deleted"));

        const auto freed = t.session->lastCleanFreedBytes();
        QCOMPARE(QCoro::waitFor(t.session->emptyTrashedFromLastClean()).bytes, std::int64_t(0));
        model.emptyTrashed();
        QTRY_VERIFY(!t.session->isBusy());
        QCOMPARE(t.session->lastCleanFreedBytes(), freed);
        QCOMPARE(result->headlineText(), QStringLiteral("Freed 5 GB"));

        // A screen rebuilt now still knows the items were deleted for good.
        CleanupModel again;
        again.setSession(t.session.get());
        QVERIFY(again.resultReady());
        QCOMPARE(again.result()->undoHelp(),
                 QStringLiteral("Nothing to undo — the Trash items were permanently deleted"));
    }

    // An undo that could not put everything back says which items and why, sorted.
    void undoWithSkippedItems() {
        TestSession t;
        std::vector<Hit> hits{t.hit("downloads", "Downloads/a.zip", GB), t.hit("downloads", "Downloads/b.deb", GB),
                              t.hit("downloads", "Downloads/c.iso", GB)};
        t.scan(hits);
        QmlHarness h;
        auto* screen = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(screen, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        CleanupModel& model = *screen;
        QVERIFY(cleanWith(t, model, "downloads"));
        QCOMPARE(t.session->lastBatchTrashedBytes(), qint64(3 * GB));

        emptyFromTrashBehindOurBack(t, QStringLiteral("b.deb"));
        QFile taken(QString::fromStdString(t.home + "/Downloads/a.zip"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();

        model.undo();
        QTRY_VERIFY(!model.undoAlertText().isEmpty());
        QCOMPARE(model.undoAlertText(), QStringLiteral("~/Downloads/a.zip — something else is in its place now\n"
                                                       "~/Downloads/b.deb — no longer in the Trash"));
        QVERIFY(QFile::exists(QString::fromStdString(t.home + "/Downloads/c.iso")));
        QTRY_VERIFY(!model.resultReady());
        QTRY_VERIFY(h.item("undoAlertMessage")->isVisible());
        QCOMPARE(h.item("undoAlertMessage")->property("text").toString(), model.undoAlertText());
        h.shoot("cleanup", "undo-skipped");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "undo-skipped");
        QVERIFY(h.click("undoAlertAccept"));
        QTRY_COMPARE(model.undoAlertText(), QString());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));

        // An undo that puts everything back says nothing.
        TestSession clean;
        clean.scan({clean.hit("downloads", "Downloads/d.zip", GB)});
        CleanupModel quiet;
        QVERIFY(cleanWith(clean, quiet, "downloads"));
        quiet.undo();
        QTRY_VERIFY(clean.session->phase().is(Kind::ready));
        QCOMPARE(quiet.undoAlertText(), QString());
    }

    // A window closed and opened again mid-clean: the rebuilt screen grows from the session's
    // figures while the clean runs, and shows the finished report, never the progress, after it.
    void screenRebuiltMidClean() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3 * GB), t.hit("caches", ".cache/two", GB)});
        auto first = std::make_unique<CleanupModel>();
        first->setSession(t.session.get());
        t.hold = true;
        first->requestClean();
        first->clean();
        QTRY_VERIFY(t.session->phase().is(Kind::cleaning));
        first.reset();

        {
            CleanupModel during;
            during.setSession(t.session.get());
            QVERIFY(during.cleaning());
            QCOMPARE(during.freeText(), QStringLiteral("40 GB free"));
            QCOMPARE(during.cleanedOfText(), QStringLiteral("cleaned of 4 GB"));
        }
        t.hold = false;
        QTRY_VERIFY(t.session->phase().is(Kind::done));

        CleanupModel after;
        after.setSession(t.session.get());
        QVERIFY(after.resultReady());
        QVERIFY(!after.cleaning());
        QCOMPARE(after.statusText(), QString());
        QCOMPARE(after.result()->headlineText(), QStringLiteral("Freed 4 GB"));
        after.dismissDone();
        QVERIFY(!after.resultReady());
    }

    // After a clean the results wait 0.4 s (not at all with Reduce Motion), and the Trash sound
    // comes with them; a result the session moved on from during the wait never shows and makes no
    // sound. Time is the test's: each wait ends when it says so.
    void resultsWaitThenSound_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("movedOn");  // the result is reviewed away during the wait
        QTest::newRow("motion") << false << false;
        QTest::newRow("reduce motion") << true << false;
        QTest::newRow("moved on") << false << true;
    }
    void resultsWaitThenSound() {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, movedOn);
        quillmoor::testing::ModelContext context;
        test::ManualSleeper sleeper;
        context.context().setSleep([&sleeper](std::chrono::milliseconds wait) { return sleeper.sleep(wait); });
        auto* appearance = static_cast<platform::ManualAppearanceSource*>(context.context().appearance());
        appearance->set({.dark = false, .reduceMotion = reduceMotion, .accent = std::nullopt});
        const auto played = [&] { return context.context().trashSound()->played(); };

        TestSession t;
        t.scan({t.hit("downloads", "Downloads/a.zip", GB)});
        CleanupModel model;
        context.attach(model);
        model.setSession(t.session.get());
        // What the screen showed and played as the phase turned to done (after the model heard it).
        std::optional<std::pair<bool, int>> atDone;
        connect(t.session.get(), &QuillmoorSession::phaseChanged, &model, [&] {
            if (t.session->phase().is(Kind::done)) atDone = {model.resultReady(), played()};
        });
        model.toggleAll("downloads");
        model.requestClean();
        QVERIFY(model.confirming());
        model.clean();
        QTRY_VERIFY(atDone);
        QVERIFY(t.session->phase().report.trashedBytes > 0);

        if (reduceMotion) {
            QVERIFY(atDone->first);
            QCOMPARE(atDone->second, 1);
            QVERIFY(sleeper.asked.empty());
            QCOMPARE(played(), 1);
            return;
        }
        QVERIFY(!atDone->first);
        QCOMPARE(played(), 0);  // the sound waits with the results
        QCOMPARE(sleeper.asked, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(400)}));
        QVERIFY(sleeper.waiting());
        QVERIFY(!model.resultReady());
        if (movedOn) t.session->dismissDone();
        sleeper.wake();
        QCOMPARE(model.resultReady(), !movedOn);
        QCOMPARE(played(), movedOn ? 0 : 1);
    }

    // A reader fetches the bar's value as it comes to its change, so a value said sooner than a
    // second after the one before, or amid all that comes up as the clean starts, is heard as the
    // newer one, twice. A clean over within the second it began says only its end, once. The
    // clocks are the test's.
    void aShortCleanSaysItsEndAlone() {
        quillmoor::testing::ModelContext context;
        double steady = 100;  // moves only when the test moves it
        context.context().setSteadyClock([&] { return steady; });
        test::ManualSleeper sleeper;
        context.context().setSleep([&sleeper](std::chrono::milliseconds wait) { return sleeper.sleep(wait); });
        TestSession t;
        t.scan({t.hit("downloads", "Downloads/a.zip", GB)});
        CleanupModel model;
        context.attach(model);
        model.setSession(t.session.get());
        QStringList said;
        connect(&model, &CleanupModel::cleanProgressChanged, &model, [&] {
            const QString value = model.progressValue();
            if (!value.isEmpty() && (said.isEmpty() || said.last() != value)) said << value;
        });
        model.toggleAll("downloads");
        model.requestClean();
        t.hold = true;  // the clean shows its figures before it moves
        model.clean();
        QTRY_VERIFY(!model.progressText().isEmpty());
        t.hold = false;
        QTRY_VERIFY(sleeper.waiting());  // the clean is over, its results wait
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QLatin1String("100 ")), qPrintable(said.first()));
        steady += 2 * ReadingPace::interval;
        sleeper.wake();
        QVERIFY(model.resultReady());
        QCOMPARE(said.size(), 1);
    }

    // The road on screen over a real session: scan, clean, results, undo, clean again, delete the
    // Trash items for good, review, all clean.
    void wholeRoadOnScreen() {
        TestSession t;
        const std::vector<Hit> all = t.sampleHits();
        t.scan(all);
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);

        // One download ticked as well: part deleted, part to the Trash.
        vm->toggleExpanded("downloads");
        vm->toggleItem(CleanupModel::itemKey(t.home + "/Downloads/holiday.zip"));
        QVERIFY(h.click("cleanButton"));
        QTRY_VERIFY(h.item("confirmClean")->isVisible());
        // Between the clean and its results the header never shows what is left ("0 bytes").
        QStringList shownMeanwhile;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (h.findNow("results")) return;
            auto* headline = h.findNow("headline");
            if (headline && headline->isVisible()) shownMeanwhile << headline->property("text").toString();
            shownMeanwhile << h.findNow("cleanButton")->property("text").toString();
        });
        watch.start(5);
        QVERIFY(h.click("confirmClean"));
        QVERIFY(h.item("results"));
        watch.stop();
        QVERIFY2(!shownMeanwhile.join(' ').contains(QStringLiteral("0 bytes")), qPrintable(shownMeanwhile.join(", ")));
        h.waitForRest();
        // Laid out with no-break spaces inside each phrase, too wide for one line: a part a line.
        QTRY_COMPARE(h.item("doneHeadline")->property("text").toString().replace(QChar(0x00A0), QLatin1Char(' ')),
                     QStringLiteral("Freed 4.86 GB\n2.3 GB moved to Trash"));
        QCOMPARE(h.item("doneHeadline")->property("lineCount").toInt(), 2);
        QTRY_VERIFY(h.item("emptyTrashed")->isVisible());
        QVERIFY(h.item("doneUndo")->isEnabled());
        h.shoot("results", "freed-and-trashed");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("results", "freed-and-trashed");
        h.setAppearance({});

        // Undo with Ctrl+Z: back to the findings, the moved download among them.
        QTest::keyClick(&h.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(!vm->resultReady());
        QTRY_VERIFY(t.session->phase().is(Kind::ready));
        QVERIFY(QFile::exists(QString::fromStdString(t.home + "/Downloads/holiday.zip")));
        QTRY_VERIFY(!h.findNow("results"));

        // Clean the download again, then delete it from the Trash for good.
        t.hits = {all[2], all[3]};
        QCoro::waitFor(t.session->rescan(QualityOfService::userInitiated));
        Selection holiday;
        holiday.selected = {t.home + "/Downloads/holiday.zip"};
        t.session->setSelection(holiday);
        vm->requestClean();
        vm->clean();
        QVERIFY(h.item("results"));
        h.waitForRest();
        // By keys, the alert is heard whole and opens on Cancel: Return deletes nothing, and the
        // keyboard is back on the link.
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        auto* confirmEmpty = h.root()->findChild<QObject*>("confirmEmpty");
        QVERIFY(confirmEmpty);
        QQuickItem* emptyLink = h.item("emptyTrashed");
        emptyLink->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(confirmEmpty->property("opened").toBool());
        QCOMPARE(testing::heardPopup(confirmEmpty), testing::dialogHeard(QStringLiteral("Permanently delete 2.3 GB?"),
                                                                         QStringLiteral("This can't be undone.")));
        QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Cancel", true}));
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_VERIFY(!confirmEmpty->property("visible").toBool());
        QTRY_VERIFY(emptyLink->hasActiveFocus());
        QVERIFY(t.session->lastBatchTrashedBytes() > 0);

        QVERIFY(h.click("emptyTrashed"));
        QTRY_VERIFY(h.item("confirmEmptyTitle")->isVisible());
        QCOMPARE(h.item("confirmEmptyTitle")->property("text").toString(),
                 QStringLiteral("Permanently delete 2.3 GB?"));
        h.shoot("results", "confirm-delete");
        QVERIFY(h.click("confirmEmptyAccept"));
        QTRY_COMPARE(t.session->lastBatchTrashedBytes(), qint64(0));
        QTRY_COMPARE(h.item("doneHeadline")->property("text").toString(), QStringLiteral("Freed\u00A02.3\u00A0GB"));
        QVERIFY(!h.item("doneUndo")->isEnabled());
        h.waitForRest();
        h.shoot("results", "deleted-for-good");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("results", "deleted-for-good");
        h.setAppearance({});

        // Review: the other download is all that is left, unticked, so nothing is safe to clean.
        QVERIFY(h.click("doneReview"));
        QTRY_VERIFY(vm->allClean());
        QVERIFY(h.item("allClean"));
        h.waitForRest();
        QVERIFY(h.item("worth-downloads"));
        QVERIFY(!h.item("undoLastClean")->isVisible());
        h.shoot("allclean", "worth-a-look");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        const QImage dark = h.shoot("allclean", "worth-a-look");
        // The unticked box turns dark with everything else, not after a fade from white.
        auto* unticked = h.item("worth-downloads")->findChild<QQuickItem*>("check-downloads");
        QVERIFY(unticked);
        const QColor fill = dark.pixelColor(
            (unticked->mapToScene({unticked->width() / 2, unticked->height() / 2}) * dark.devicePixelRatio())
                .toPoint());
        QVERIFY2(fill.lightness() < 90, qPrintable(fill.name()));
        h.setAppearance({});

        // Ticking a finding there ends the all-clean screen.
        auto* box = h.item("worth-downloads")->findChild<QQuickItem*>("check-downloads");
        QVERIFY(box);
        QTest::mouseClick(&h.view(), Qt::LeftButton, {},
                          box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
        QTRY_VERIFY(!vm->allClean());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Both screens in the gallery with hard fixture data.
    void gallery() {
        std::map<std::string, std::string> failures;
        for (int i = 0; i < 24; ++i)
            failures["/home/ana/Projects/very/deep/folder/structure/with/a/long/name/build-" + std::to_string(i) +
                     ".o"] = "It is in use by another program.";
        failures["/home/ana/Downloads/caf\xe9-latin1.zip"] = "You do not have permission to move it to the Trash.";
        DoneModel done;
        done.setInputs(
            {report(maxBytes, GB, failures), {994'662'584'320, 181'234'567'890}, maxBytes, GB, 0, "/home/ana"});
        AllCleanModel allClean;
        const std::vector<Finding> findings{
            Finding(rule("Downloads", "", CleanAction::trash, Safety::review), {item("/h/d", 2'300'000'000)}),
            Finding(rule("Old installers", "", CleanAction::trash, Safety::review), {item("/h/i", 0, true)}),
            Finding(rule("Photos library", "", CleanAction::none, Safety::keep), {item("/h/p", 84 * GB)}),
            Finding(rule("Mail", "", CleanAction::none, Safety::keep), {item("/h/m", 0)}),
        };
        AllCleanInputs in;
        in.ready = true;
        in.findings = std::make_shared<const std::vector<Finding>>(findings);
        in.stats = FindingStats::all(findings, Selection{});
        in.disk = {994'662'584'320, 0};
        in.freedToday = 0;
        in.reviewable = 2'300'000'000;
        in.lastBatchTrashed = 1;
        allClean.setInputs(in);

        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("qrc:/harness/Gallery.qml")), qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("doneFixture", QVariant::fromValue<QObject*>(&done));
        h.root()->setProperty("allCleanFixture", QVariant::fromValue<QObject*>(&allClean));
        QTRY_VERIFY(h.item("galleryDone") && h.item("galleryAllClean"));
        h.item("galleryDone")->setProperty("skippedOpen", true);
        h.waitForRest();
        h.shoot("gallery", "results-allclean");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("gallery", "results-allclean");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(ResultsTest)
#include "results_test.moc"
