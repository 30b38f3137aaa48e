// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that carry a count read right for one and for many.
#include <QTest>
#include <functional>

#include "app/components/text/formatters.h"
#include "app/shell/shell_rules.h"
#include "app/views/apps/apps_rules.h"
#include "app/views/overview/overview_rules.h"

using namespace quillmoor;

namespace {

// Checks singular and plural wording by looking functions up in a table. Each row of plurals_data
// names a text by its key and gives a count; plurals finds the key in this map, calls the stored
// function with the count and compares the whole sentence. The map is built on the first call and
// shared by the rows, so a row's key must match one here exactly.
const std::map<QString, std::function<QString(int)>>& texts() {
    static const std::map<QString, std::function<QString(int)>> all{
        {"see all", [](int n) { return overview::seeAllText(std::size_t(n)); }},
        {"undo",
         [](int n) {
             RestoreReport report;
             // The report carries no separate count here: n default entries in restored make it a
             // report of n items.
             report.restored.resize(std::size_t(n));
             return shell::undoText(report);
         }},
        {"uninstall", [](int n) { return AppsRules::uninstallSubtitle(AppInfo{}, n, Date::now()); }},
        {"files", [](int n) { return countNoun(n, "file", "files"); }},
    };
    return all;
}

}  // namespace

class CountTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void plurals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("see all, 1") << "see all" << 1 << u"See all 1 finding \u2192"_qs;
        QTest::newRow("see all, 2") << "see all" << 2 << u"See all 2 findings \u2192"_qs;
        QTest::newRow("undo, 1") << "undo" << 1 << "Put 1 item back where it was";
        QTest::newRow("undo, 3") << "undo" << 3 << "Put 3 items back where they were";
        QTest::newRow("uninstall, 1") << "uninstall" << 1
                                      << "This item will move to the Trash. You can undo for 7 days.";
        // Beyond the noun, "This" turns into "These 2", so whole sentences are compared.
        QTest::newRow("uninstall, 2") << "uninstall" << 2
                                      << "These 2 items will move to the Trash. You can undo for 7 days.";
        // Zero takes the plural.
        QTest::newRow("files, 0") << "files" << 0 << "0 files";
        QTest::newRow("files, 1") << "files" << 1 << "1 file";
    }
    void plurals() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // A key missing from the map makes at() throw.
        QCOMPARE(texts().at(text)(count), expected);
    }
};

QTEST_GUILESS_MAIN(CountTextsTest)
#include "count_texts_test.moc"
