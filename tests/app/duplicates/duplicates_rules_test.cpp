// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicates screen's rules: the texts, the home shortened to "~", the thinning of progress
// and the confirmation batch's key.
#include "app/views/duplicates/duplicates_rules.h"

#include <QTest>

using namespace quillmoor;
using namespace quillmoor::DuplicatesRules;

// Checks pure text, path, timing and key functions by comparing results with literal expectations.
// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
// Locale, time and home folder are passed in as fixed values, so the results do not depend on the
// machine running them.
class DuplicatesRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The functions under test run here, while the table is built; texts() only compares the
    // finished strings. A new wording case therefore needs just one row.
    void texts_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Pinned because digit grouping and the decimal point in the expected strings follow the
        // locale.
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("footer none") << footerText({0, 0}, en) << "None selected";
        QTest::newRow("footer one") << footerText({1, 2'500'000}, en) << "1 copy selected · frees 2.5 MB";
        QTest::newRow("footer many, clones free little")
            << footerText({1200, 4096}, en) << "1,200 copies selected · frees 4 KB";
        QTest::newRow("move none") << moveText(0, en) << "Move to Trash…";
        QTest::newRow("move one") << moveText(1, en) << "Move 1 copy to Trash…";
        QTest::newRow("move two") << moveText(2, en) << "Move 2 copies to Trash…";
        // The second count picks the sentence: at 0 the files seen so far are told, above 0 the
        // line turns to comparing, as 3 of 1,500 in the next row.
        QTest::newRow("listing, grouped")
            << progressText({12345, 0, 0}, en) << "Looking through your folders… 12,345 files so far";
        QTest::newRow("comparing") << progressText({20000, 1500, 3}, en)
                                   << "Comparing 3 of 1,500 files with a twin in size…";
        QTest::newRow("one set") << summaryTitle(1) << "1 set of duplicates";
        QTest::newRow("sets") << summaryTitle(3) << "3 sets of duplicates";
        QTest::newRow("clones only") << summaryAmount(0, en) << "· they share their space";
        QTest::newRow("one byte") << summaryAmount(1, en) << "· you can get back 1 byte";
        // Units are decimal: 1,234,000,000 bytes read as 1.23 GB, where binary units would give
        // about 1.15.
        QTest::newRow("gigabytes") << summaryAmount(1'234'000'000, en) << "· you can get back 1.23 GB";
        const QDateTime now(QDate(2026, 12, 14), QTime(12, 0));
        QTest::newRow("not searched") << searchedText(std::nullopt, now, en) << "";
        // Made again each minute: seconds would stand still until then.
        QTest::newRow("seconds") << searchedText(now.addSecs(-2), now, en) << "Searched just now";
        QTest::newRow("under a minute") << searchedText(now.addSecs(-59), now, en) << "Searched just now";
        // With the row above, this pins the boundary: 59 seconds is still "just now", 60 is the
        // first full minute.
        QTest::newRow("a minute") << searchedText(now.addSecs(-60), now, en) << "Searched 1 minute ago";
        QTest::newRow("minutes") << searchedText(now.addSecs(-300), now, en) << "Searched 5 minutes ago";
        QTest::newRow("yesterday") << searchedText(now.addDays(-1), now, en) << "Searched yesterday";
        using enum Duplicates::LeftOutReason;
        const auto leftOut = [&](std::vector<Duplicates::LeftOut> folders) {
            return leftOutText(folders, "/home/ann", en);
        };
        QTest::newRow("nothing left out") << leftOut({}) << "";
        QTest::newRow("locked") << leftOut({{"/home/ann/Pictures/Private", noPermission}})
                                << "Not searched: ~/Pictures/Private (no permission to open it)";
        // Only the first folder is named with its reason; the rest are just counted, so the second
        // one's reason does not show, nor does it matter that it lies inside the first.
        QTest::newRow("gone, and one more")
            << leftOut({{"/home/ann/Music", missing}, {"/home/ann/Music/b", unreadable}})
            << "Not searched: ~/Music (it isn't there) and 1 more folder";
        QTest::newRow("not a folder, and more")
            << leftOut({{"/media/share", notFolder}, {"/a", tooDeep}, {"/b", tooDeep}})
            << "Not searched: /media/share (it isn't a folder) and 2 more folders";
        QTest::newRow("too deep") << leftOut({{"/home/ann/Desktop/a", tooDeep}})
                                  << "Not searched: ~/Desktop/a (nested too deep)";
        QTest::newRow("unreadable") << leftOut({{"/home/ann/Desktop", unreadable}})
                                    << "Not searched: ~/Desktop (it couldn't be read)";
    }
    void texts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void displayPathShortensOnlyTheHomeFolder_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside") << QByteArray("/home/ann/Pictures/a.jpg") << "~/Pictures/a.jpg";
        // Shares the leading characters "/home/ann" but is another folder, so a bare prefix match
        // would wrongly shorten it.
        QTest::newRow("a longer name") << QByteArray("/home/anna/x.mov") << "/home/anna/x.mov";
        QTest::newRow("outside") << QByteArray("/srv/x.mov") << "/srv/x.mov";
        QTest::newRow("the home itself") << QByteArray("/home/ann") << "/home/ann";
        QTest::newRow("case differs") << QByteArray("/home/Ann/x") << "/home/Ann/x";
        // The column holds raw bytes so that the invalid byte reaches displayPath, which shows it
        // as the replacement character.
        QTest::newRow("not UTF-8") << QByteArray("/home/ann/b\xff.jpg") << QString::fromUtf8("~/b\uFFFD.jpg");
    }
    void displayPathShortensOnlyTheHomeFolder() {
        QFETCH(QByteArray, path);
        QFETCH(QString, expected);
        QCOMPARE(displayPath(path.toStdString(), "/home/ann"), expected);
    }

    void progressPassesOncePerInterval() {
        using namespace std::chrono_literals;
        // One thinner serves all the rows, so their order matters: each answer depends on the
        // calls before it.
        ProgressThinner thinner;
        const auto t0 = ProgressThinner::Clock::time_point(100s);
        // The gap counts from the last call that passed, and 150 ms is not yet enough. After the
        // pass at 151, 200 is refused; 302 passes, being 151 ms after that pass, though only 102
        // ms after the refused call.
        const struct {
            std::chrono::milliseconds at;
            bool passes;
        } table[] = {{0ms, true}, {1ms, false}, {150ms, false}, {151ms, true}, {200ms, false}, {302ms, true}};
        for (const auto& row : table) QCOMPARE(thinner.pass(t0 + row.at), row.passes);
    }

    void batchKeyJoinsPathsInOrder() {
        const auto batch = [](std::vector<std::string> paths, std::string kept) {
            ConfirmBatch b;
            for (auto& p : paths) {
                b.keeps[p].path = kept;
                FindingItem item;
                item.path = p;
                b.items.push_back(item);
            }
            return b;
        };
        QCOMPARE(batch({}, "/k").id(), std::string());
        QCOMPARE(batch({"/a"}, "/k").id(), std::string("/a"));
        // Only the paths to move enter the key; a different kept copy leaves it unchanged.
        QCOMPARE(batch({"/a", "/b"}, "/k").id(), batch({"/a", "/b"}, "/other").id());
        QVERIFY(batch({"/a", "/b"}, "/k").id() != batch({"/b", "/a"}, "/k").id());
        // A line feed in a name makes two different batches read the same: the key is never identity.
        QCOMPARE(batch({"/a\n/b"}, "/k").id(), batch({"/a", "/b"}, "/k").id());
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(DuplicatesRulesTest)
#include "duplicates_rules_test.moc"
