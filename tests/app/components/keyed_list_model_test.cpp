// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <tuple>

#include "app/components/lists/list_cursor.h"

using namespace quillmoor;
using Row = KeyedListModel::Row;

namespace {

// Rows whose single value is the key with a version, so a change of value is visible.
QList<Row> rows(const QString& keys, const QString& version = QStringLiteral("1")) {
    // rows("ab", "2") gives key a with value "a2" and key b with value "b2". Two lists made with
    // the same version therefore agree on the rows they share, while different versions make every
    // shared row a changed one.
    QList<Row> result;
    for (const QChar c : keys) result.append({QString(c), {QString(c) + version}});
    return result;
}

// About two thirds of the keys "a" to "p", shuffled.
QString randomKeys(QRandomGenerator& random) {
    // Each letter is added at most once, so the keys never repeat, and two lists drawn in turn
    // usually share some keys and differ in others. That makes one setRows mix removals,
    // insertions and moves.
    QString keys;
    for (char c = 'a'; c <= 'p'; ++c)
        if (random.bounded(3) != 0) keys += QLatin1Char(c);
    // Swaps each place, from the last down, with one at or before it. bounded() leaves out its
    // upper limit, hence i + 1, so a key may also stay where it is. With no keys i starts at -1
    // and the loop does not run.
    for (int i = int(keys.size()) - 1; i > 0; --i) std::swap(keys[i], keys[random.bounded(i + 1)]);
    return keys;
}

// The keys are joined with nothing between them, so the result can only be compared without doubt
// when each key is one character. Tests with longer keys compare lists instead.
QString keysOf(const KeyedListModel& model) {
    QString s;
    for (const Row& r : model.rows()) s += r.key;
    return s;
}

// Counts what the model told its views.
struct Signals {
    // The spies count from the moment they are made. Build this after the setRows that fills the
    // model, or the fill is counted along with the change under test.
    explicit Signals(KeyedListModel& m)
        : inserted(&m, &QAbstractItemModel::rowsInserted),
          removed(&m, &QAbstractItemModel::rowsRemoved),
          moved(&m, &QAbstractItemModel::rowsMoved),
          changed(&m, &QAbstractItemModel::dataChanged),
          reset(&m, &QAbstractItemModel::modelReset),
          layout(&m, &QAbstractItemModel::layoutChanged) {}
    QSignalSpy inserted, removed, moved, changed, reset, layout;
};

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the table
// for the slot with the same name before the suffix. Most tests fill a model, attach spies, call
// setRows again, then compare both the final rows and the signals that led to them.
class KeyedListModelTest : public QObject {
    Q_OBJECT

private slots:
    // From one list of keys to another: the final rows, and how many of each change the views saw.
    void diffs_data() {
        // The column names and types must match the QFETCH lines in diffs(). Inserts and removes
        // are counted in runs of adjacent rows, not in rows, while moves are counted one for each
        // row moved.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");
        QTest::newRow("fill an empty list") << ""
                                            << "abc" << 1 << 0 << 0;
        QTest::newRow("empty a list") << "abc"
                                      << "" << 0 << 1 << 0;
        QTest::newRow("insert in the middle") << "ac"
                                              << "abc" << 1 << 0 << 0;
        // The new rows a, c and e are parted by the kept b and d, so they make three runs of one
        // row each.
        QTest::newRow("insert apart") << "bd"
                                      << "abcde" << 3 << 0 << 0;
        QTest::newRow("remove in the middle") << "abcd"
                                              << "ad" << 0 << 1 << 0;
        QTest::newRow("remove apart") << "abcde"
                                      << "bd" << 0 << 3 << 0;
        QTest::newRow("move last to front") << "abcd"
                                            << "dabc" << 0 << 0 << 1;
        QTest::newRow("move first to end") << "abcd"
                                           << "bcda" << 0 << 0 << 1;
        // Only two of the four rows can stay put, for example a and d, since b, c and d are now in
        // falling order. The other two take one move each.
        QTest::newRow("swap two") << "abcd"
                                  << "adcb" << 0 << 0 << 2;
        // In a reversed list no two rows keep their order, so one row stays and the other four
        // move.
        QTest::newRow("reverse") << "abcde"
                                 << "edcba" << 0 << 0 << 4;
        // Rows a and e go and are not adjacent, which makes two removals; x and y come in apart,
        // which makes two insertions. The kept rows go from b c d f to f b d c, where at most two,
        // such as b and d, are still in order, leaving two moves.
        QTest::newRow("everything at once") << "abcdef"
                                            << "fxbdyc" << 2 << 2 << 2;
        QTest::newRow("nothing changes") << "abc"
                                         << "abc" << 0 << 0 << 0;
    }
    void diffs() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        KeyedListModel model({"label"});
        // The tester listens to the model and checks its signals and indexes for consistency on
        // each change, failing the running test if they disagree. It is attached before the first
        // setRows so that the fill is checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        Signals s(model);
        model.setRows(rows(after));
        QCOMPARE(keysOf(model), after);
        QCOMPARE(s.inserted.count(), inserts);
        QCOMPARE(s.removed.count(), removes);
        QCOMPARE(s.moved.count(), moves);
        // Both lists use version "1", so kept rows have equal values, and an inserted row brings
        // its value without a dataChanged.
        QCOMPARE(s.changed.count(), 0);
        QCOMPARE(s.reset.count(), 0);
        QCOMPARE(s.layout.count(), 0);
        // Qt::UserRole is the role of the key and the values follow it, so Qt::UserRole + 1 is the
        // first value, here the label.
        for (int i = 0; i < model.count(); ++i)
            QCOMPARE(model.data(model.index(i), Qt::UserRole + 1).toString(), after.mid(i, 1) + "1");
    }

    // Removals and insertions scattered over more runs than a view should hear one by one are
    // gathered: one layout change and one removal (or one insertion and one layout change).
    void scatteredRuns_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("layouts");
        // Lists the numbers below count that keep accepts, as strings in rising order. These keys
        // have several digits, which is why this test works on string lists rather than on rows()
        // and keysOf().
        const auto keys = [](int count, const std::function<bool(int)>& keep, const QString& prefix = {}) {
            QStringList out;
            for (int i = 0; i < count; ++i)
                if (keep(i)) out << prefix + QString::number(i);
            return out;
        };
        const auto all = [](int) { return true; };
        const auto fifth = [](int i) { return i % 5 == 0; };
        const auto even = [](int i) { return i % 2 == 0; };
        QStringList fifthReversed = keys(400, fifth);
        std::reverse(fifthReversed.begin(), fifthReversed.end());
        QStringList fifthAndNew;
        // Gives 0, n0, 5, n5 and so on: each of the 80 kept keys is followed by a new one. Against
        // all 400 keys that is 80 runs removed and 80 runs inserted.
        for (int i = 0; i < 400; i += 5) fifthAndNew << QString::number(i) << QStringLiteral("n%1").arg(i);

        // Rows 1 to 4, 6 to 9 and so on go, 80 runs of four. That is over the 64 runs still told
        // one by one, so a layout change first brings the leaving rows together and one removal
        // takes them out.
        QTest::newRow("keep every fifth of 400") << keys(400, all) << keys(400, fifth) << 0 << 1 << 0 << 1;
        // The other way round: the 320 missing rows come in as one insertion, and a layout change
        // then spreads them to their places.
        QTest::newRow("back to all 400") << keys(400, fifth) << keys(400, all) << 1 << 0 << 0 << 1;
        // This case and the three after it pin the limit from both sides. Dropping the odd numbers
        // below 128 makes 64 runs of one row, and below 130 it makes 65, the first count that is
        // gathered.
        QTest::newRow("64 removal runs told apart") << keys(128, all) << keys(128, even) << 0 << 64 << 0 << 0;
        QTest::newRow("65 removal runs gathered") << keys(130, all) << keys(130, even) << 0 << 1 << 0 << 1;
        QTest::newRow("64 insertion runs told apart") << keys(128, even) << keys(128, all) << 64 << 0 << 0 << 0;
        QTest::newRow("65 insertion runs gathered") << keys(130, even) << keys(130, all) << 1 << 0 << 0 << 1;
        // The layout change that gathers the leaving rows also puts the 80 kept ones in reverse
        // order, so the reorder costs no second layout change and no moves.
        QTest::newRow("filter and reverse in one layout") << keys(400, all) << fifthReversed << 0 << 1 << 0 << 1;
        // Removals and insertions are gathered separately, which gives one layout change for each
        // and so two in all.
        QTest::newRow("scattered removals and insertions") << keys(400, all) << fifthAndNew << 1 << 1 << 0 << 2;
        // Rows 0 to 10 and 390 to 399 go. What counts is the number of runs, not of rows, so these
        // 21 rows are told as two plain removals.
        QTest::newRow("one run at each end stays two")
            << keys(400, all) << keys(400, [](int i) { return i > 10 && i < 390; }) << 0 << 2 << 0 << 0;
    }
    void scatteredRuns() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        QFETCH(int, layouts);
        // The two fills use different versions, so the value of each kept row changes as well. The
        // slash parts the key from the version: key 5 reads "5/1" before and "5/2" after.
        const auto toRows = [](const QStringList& ks, const QString& version) {
            QList<Row> out;
            for (const QString& k : ks) out.append({k, {k + version}});
            return out;
        };
        KeyedListModel model({"label"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(toRows(before, QStringLiteral("/1")));
        // What a view holds: one row that stays (the last kept one, moved furthest) and one that goes.
        QString stays, goes;
        // stays is overwritten at each match and so ends as the last kept key, while goes takes
        // only the first key that is missing from the new list.
        for (const QString& k : before) {
            if (after.contains(k))
                stays = k;
            else if (goes.isEmpty())
                goes = k;
        }
        // Both indexes have to be taken before the second setRows, while the old rows are still in
        // place.
        QPersistentModelIndex held(model.index(model.indexOf(stays)));
        // When nothing is removed, goes is empty and row -1 gives an invalid index, so the last
        // check of the test holds for those cases too.
        QPersistentModelIndex dropped(model.index(goes.isEmpty() ? -1 : model.indexOf(goes)));
        Signals s(model);
        model.setRows(toRows(after, QStringLiteral("/2")));
        QStringList now;
        for (const Row& row : model.rows()) now << row.key;
        QCOMPARE(now, after);
        // A row that was moved but kept its old value would still read "/1" here.
        for (int i = 0; i < model.count(); ++i)
            QCOMPARE(model.data(model.index(i), Qt::UserRole + 1).toString(), after.at(i) + "/2");
        QCOMPARE(s.inserted.count(), inserts);
        QCOMPARE(s.removed.count(), removes);
        QCOMPARE(s.moved.count(), moves);
        QCOMPARE(s.layout.count(), layouts);
        QCOMPARE(s.reset.count(), 0);
        if (!stays.isEmpty()) {
            // The index has to follow its row through the layout change as well as the removals
            // and insertions, so it is checked by key and not by row number.
            QVERIFY(held.isValid());
            QCOMPARE(held.data(Qt::UserRole).toString(), stays);
        }
        QVERIFY(!dropped.isValid());
    }

    // A changed value is one dataChanged for that row, naming only the roles that changed.
    void changesNameTheirRoles() {
        KeyedListModel model({"name", "size"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({{"a", {"Alpha", "1 KB"}}, {"b", {"Beta", "2 KB"}}, {"c", {"Gamma", "3 KB"}}});
        Signals s(model);
        // Row c goes to the front in one move while a and b keep their order. Only the size of b
        // differs, from 2 KB to 5 KB.
        model.setRows({{"c", {"Gamma", "3 KB"}}, {"a", {"Alpha", "1 KB"}}, {"b", {"Beta", "5 KB"}}});
        QCOMPARE(s.moved.count(), 1);
        QCOMPARE(s.changed.count(), 1);
        const auto args = s.changed.first();
        // The row is the place of b in the new list, 2, and not its old place, 1: values are told
        // after the rows have moved.
        QCOMPARE(args.at(0).value<QModelIndex>().row(), 2);
        // Name is Qt::UserRole + 1 and size is Qt::UserRole + 2, in the order given to the
        // constructor. The name of b is the same as before, so its role is left out.
        QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{Qt::UserRole + 2});
        QCOMPARE(model.data(model.index(2), Qt::UserRole + 2).toString(), QStringLiteral("5 KB"));
        QCOMPARE(model.data(model.index(2), Qt::UserRole).toString(), QStringLiteral("b"));
        QCOMPARE(model.roleNames().value(Qt::UserRole + 1), QByteArray("name"));
    }

    // Changed rows are told in runs of adjacent rows, each naming the roles changed in any of its
    // rows; a row inserted between two changed rows splits their run.
    void changesAreToldInRuns() {
        KeyedListModel model({"name", "size"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Makes one row for each letter of keys. A letter in changedNames gets the name "N"
        // instead of itself, and one in changedSizes gets "2 KB" instead of "1 KB".
        const auto make = [](const QString& keys, const QString& changedNames, const QString& changedSizes) {
            QList<Row> out;
            for (const QChar c : keys)
                out.append({QString(c),
                            {changedNames.contains(c) ? QStringLiteral("N") : QString(c),
                             changedSizes.contains(c) ? QStringLiteral("2 KB") : QStringLiteral("1 KB")}});
            return out;
        };
        model.setRows(make("abcdefgh", "", ""));
        Signals s(model);
        // The new rows are a0 b1 c2 x3 d4 e5 f6 g7 h8. The names of b and h change, and the sizes
        // of c and d.
        model.setRows(make("abcxdefgh", "bh", "cd"));
        QCOMPARE(s.inserted.count(), 1);
        QList<std::tuple<int, int, QList<int>>> told;
        for (const auto& args : s.changed)
            told.append({args.at(0).value<QModelIndex>().row(), args.at(1).value<QModelIndex>().row(),
                         args.at(2).value<QList<int>>()});
        // Rows b and c touch, so they share one signal that names both roles, though each changed
        // in only one. Rows c and d were adjacent before, but x now stands between them, so d is
        // told alone, and so is h.
        const QList<std::tuple<int, int, QList<int>>> expected{
            {1, 2, {Qt::UserRole + 1, Qt::UserRole + 2}}, {4, 4, {Qt::UserRole + 2}}, {8, 8, {Qt::UserRole + 1}}};
        QCOMPARE(told, expected);
        QCOMPARE(model.data(model.index(4), Qt::UserRole + 2).toString(), QStringLiteral("2 KB"));
    }

    // Values changed in place: one dataChanged over the span of changed rows, naming the roles
    // changed in any of them; a value already there, or a row or value not there, tells nothing.
    void changesInPlaceAreOneSignal() {
        KeyedListModel model({"name", "size"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({{"a", {"a", 1}}, {"b", {"b", 2}}, {"c", {"c", 3}}, {"d", {"d", 4}}, {"e", {"e", 5}}});
        Signals s(model);
        using C = KeyedListModel::Change;
        // The expected warning has to be announced before the call that logs it, and the test
        // fails if it does not come. The two dropped changes are C{9, 0, "x"}, as there is no row
        // 9, and C{2, 2, "x"}, as a row has only values 0 and 1.
        QTest::ignoreMessage(QtWarningMsg, "list changes dropped: 2 named a row or value not in the list");
        // A change gives the row, the place of the value in that row, and the new value. Row 4
        // already holds 5, so C{4, 1, 5} does not stretch the span, which runs from row 1 to row
        // 3. Row 2 lies inside it though it did not change.
        model.change({C{1, 1, 20}, C{3, 0, "D"}, C{3, 1, 40}, C{4, 1, 5}, C{9, 0, "x"}, C{2, 2, "x"}});
        QCOMPARE(s.changed.count(), 1);
        const auto args = s.changed.first();
        QCOMPARE(args.at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(args.at(1).value<QModelIndex>().row(), 3);
        QCOMPARE(args.at(2).value<QList<int>>(), (QList<int>{Qt::UserRole + 1, Qt::UserRole + 2}));
        QCOMPARE(model.rows().at(1).values, (QList<QVariant>{"b", 20}));
        QCOMPARE(model.rows().at(3).values, (QList<QVariant>{"D", 40}));
        // The bad change to row 2 leaves the values it does have untouched, and the good changes
        // in the same call are still made.
        QCOMPARE(model.rows().at(2).values, (QList<QVariant>{"c", 3}));
        QCOMPARE(keysOf(model), QStringLiteral("abcde"));
        QCOMPARE(s.inserted.count() + s.removed.count() + s.moved.count() + s.layout.count() + s.reset.count(), 0);
        QTest::ignoreMessage(QtWarningMsg, "list changes dropped: 1 named a row or value not in the list");
        // One change sets what is already there and the other names row -1, so no dataChanged is
        // added to the one counted before.
        model.change({C{4, 1, 5}, C{-1, 0, "x"}});
        QCOMPARE(s.changed.count(), 1);
    }

    // A reorder keeps persistent indexes (what a view's focus and selection hold) on their rows.
    void reorderKeepsPersistentIndexes() {
        KeyedListModel model({"label"});
        model.setRows(rows("abcdefgh"));
        QPersistentModelIndex e(model.index(4));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Row a goes, x comes in at row 3 and the rest are reversed. With h, g, f and x before it,
        // e ends at row 4, where it began, although the rows around it have changed.
        model.setRows(rows("hgfxedcb", "2"));
        QVERIFY(e.isValid());
        QCOMPARE(e.row(), 4);
        QCOMPARE(e.data(Qt::UserRole).toString(), QStringLiteral("e"));
        QCOMPARE(e.data(Qt::UserRole + 1).toString(), QStringLiteral("e2"));
        QCOMPARE(reset.count(), 0);
        // The lookup by key has to agree with the new rows: an added key is found at its place and
        // a removed one gives -1.
        QCOMPARE(model.indexOf(QStringLiteral("x")), 3);
        QCOMPARE(model.indexOf(QStringLiteral("a")), -1);
    }

    // Rows repeating an earlier row's key are dropped, whatever else the diff does: the first
    // row of a key keeps its place and values, and the warning names the count, the first key
    // repeated and the code that made the rows.
    void repeatedKeysKeepTheFirst_data() {
        // kept is after without its repeats, so the difference in length is the number of rows
        // dropped. In the last case ten rows come down to five.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("kept");
        QTest::newRow("one repeat") << "ab"
                                    << "aba"
                                    << "ab";
        QTest::newRow("into an empty list") << ""
                                            << "aab"
                                            << "ab";
        QTest::newRow("with a reorder") << "abc"
                                        << "cbaabc"
                                        << "cba";
        QTest::newRow("with removals") << "abcd"
                                       << "ddd"
                                       << "d";
        QTest::newRow("with inserts and moves") << "abcdefgh"
                                                << "hxhgxgfaxh"
                                                << "hxgfa";
    }
    void repeatedKeysKeepTheFirst() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, kept);
        KeyedListModel model({"label"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        QList<Row> target;  // each row's value is its place in the target
        // With the place as value, the copies of a key can be told apart. For "aba" the kept a
        // must read "0"; a "2" would mean that the later copy had won.
        for (int i = 0; i < after.size(); ++i) target.append({QString(after[i]), {QString::number(i)}});
        QChar repeated;
        // Stops at the first character that already occurs before it. In "cbaabc" that is the
        // second a, at place 3.
        for (int i = 0; i < after.size() && repeated.isNull(); ++i)
            if (after.left(i).contains(after[i])) repeated = after[i];
        // The pattern holds the name of this test and of its source file, so renaming either means
        // changing it here too. The line number is matched as any digits, so that edits above the
        // call do not break it.
        const QString warning =
            QStringLiteral(
                R"(list rows dropped: %1 had a key already in the list \(first "%2"\), from .*repeatedKeysKeepTheFirst.* at keyed_list_model_test\.cpp:\d+)")
                .arg(after.size() - kept.size())
                .arg(repeated);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QSignalSpy count(&model, &KeyedListModel::countChanged);
        model.setRows(std::move(target));
        QCOMPARE(keysOf(model), kept);
        // The count signal compares the sizes before and after, without the repeats: "abc" to
        // "cbaabc" keeps three rows and is silent, while "abcd" to "ddd" goes from four to one and
        // is told once.
        QCOMPARE(count.count(), before.size() == kept.size() ? 0 : 1);
        // indexOf gives the first place of the key in the target. For "hxhgxgfaxh" the values are
        // 0, 1, 3, 6 and 7.
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(model.data(model.index(i), Qt::UserRole + 1).toString(), QString::number(after.indexOf(kept[i])));
    }

    // Random lists against a model tester: every diff ends in the wanted rows.
    void randomDiffsEndInTheWantedRows() {
        KeyedListModel model({"label"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A fixed seed gives the same lists on each run, so a failing round can be repeated.
        QRandomGenerator random(42);
        for (int round = 0; round < 200; ++round) {
            const QString keys = randomKeys(random);
            // The version differs from that of the round before, so rows that stay also change
            // their values while others come, go and move.
            model.setRows(rows(keys, QString::number(round % 3)));
            QCOMPARE(keysOf(model), keys);
        }
    }

    // A key's row is looked up in a hash the diff leaves; a lookup from a view's slot while the
    // rows change (a row inserted, moved or removed) sees the rows as they are at that step.
    void lookupsFollowEveryStepOfADiff() {
        KeyedListModel model({"label"});
        int checked = 0;
        // Misses are gathered here and checked at the end, because a failing QCOMPARE inside the
        // lambda would return from the lambda only and let the test run on.
        QStringList wrong;
        // Checks each row the model has at that moment against the lookup, and one key that cannot
        // be there: randomKeys() stops at "p".
        const auto lookAll = [&] {
            for (int i = 0; i < model.count(); ++i) {
                ++checked;
                if (model.indexOf(model.key(i)) != i) wrong << model.key(i);
            }
            if (model.indexOf(QStringLiteral("z")) != -1) wrong << QStringLiteral("z");
        };
        // Model and receiver live on one thread, so these slots run inside setRows, between the
        // steps of the diff, and not after it.
        connect(&model, &QAbstractItemModel::rowsInserted, this, lookAll);
        connect(&model, &QAbstractItemModel::rowsRemoved, this, lookAll);
        connect(&model, &QAbstractItemModel::rowsMoved, this, lookAll);
        connect(&model, &QAbstractItemModel::layoutChanged, this, lookAll);
        QRandomGenerator random(7);
        for (int round = 0; round < 100; ++round) {
            const QString keys = randomKeys(random);
            model.setRows(rows(keys));
            for (int i = 0; i < keys.size(); ++i) QCOMPARE(model.indexOf(QString(keys[i])), i);
            QCOMPARE(model.indexOf(QStringLiteral("z")), -1);
        }
        // Without this the test would also pass if no signal had come and nothing had been looked
        // up.
        QVERIFY(checked > 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    // A row's values, or every row's, read differently now: one dataChanged naming those roles;
    // a row not in the list tells nothing.
    void notifyRolesChangedNamesTheRolesOfOneRowOrAll_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("told");  // first row, last row; empty for nothing
        QTest::newRow("one row") << "abc" << 1 << QList<int>{1, 1};
        // Row -1 stands for every row, so the signal spans rows 0 to 2. With an empty list there
        // is no row to span and nothing is told.
        QTest::newRow("every row") << "abc" << -1 << QList<int>{0, 2};
        QTest::newRow("past the end") << "abc" << 3 << QList<int>{};
        QTest::newRow("an empty list") << "" << -1 << QList<int>{};
    }
    void notifyRolesChangedNamesTheRolesOfOneRowOrAll() {
        QFETCH(QString, keys);
        QFETCH(int, row);
        QFETCH(QList<int>, told);
        KeyedListModel model({"name", "size", "help"});
        model.setRows(rows(keys));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The numbers are places of values, not roles: 2 is help and 0 is name.
        model.notifyRolesChanged(row, {2, 0});
        if (told.isEmpty()) {
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), told.at(0));
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), told.at(1));
        // The roles come in the order they were asked for, so place 2 gives Qt::UserRole + 3
        // first. Sorting them in the model would fail here.
        QCOMPARE(changed.first().at(2).value<QList<int>>(), (QList<int>{Qt::UserRole + 3, Qt::UserRole + 1}));
    }

    // The count is told once a change is over, after the rows it changed.
    void countIsToldAfterTheRows() {
        KeyedListModel model({"label"});
        model.setRows(rows("abc"));
        QStringList heard;
        connect(&model, &QAbstractItemModel::dataChanged, this, [&] { heard << QStringLiteral("data"); });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { heard << QStringLiteral("inserted"); });
        connect(&model, &KeyedRowsModel::countChanged, this,
                [&] { heard << QStringLiteral("count %1").arg(model.count()); });
        // Row d is inserted, and a, b and c change from version 1 to 2. They are adjacent, so
        // "data" is heard once.
        model.setRows(rows("abcd", "2"));
        QCOMPARE(heard, (QStringList{"inserted", "data", "count 4"}));
        heard.clear();
        // The same four rows in another order leave the count as it was. Without the clear above,
        // "count 4" from the first change would still be in the list.
        model.setRows(rows("dcba", "2"));
        QVERIFY(!heard.contains(QStringLiteral("count 4")));
    }

    // Long lists: a few rows moved go one move each, a wide reorder is one layout change; both
    // keep persistent indexes on their rows and end in the wanted order.
    void longReorders() {
        KeyedListModel model({"label"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(7);
        QStringList keys;
        for (int i = 0; i < 400; ++i) keys.append(QString::number(i));
        const auto toRows = [](const QStringList& ks) {
            QList<Row> out;
            for (const QString& k : ks) out.append({k, {k}});
            return out;
        };
        model.setRows(toRows(keys));
        for (int round = 0; round < 60; ++round) {
            // Every third round shuffles widely. The others make 1 to 19 swaps, which put at most
            // 38 rows out of place, few enough to be told as single moves.
            const int swaps = round % 3 == 0 ? 400 : int(random.bounded(1, 20));
            for (int s = 0; s < swaps; ++s)
                keys.swapItemsAt(random.bounded(int(keys.size())), random.bounded(int(keys.size())));
            if (round % 5 == 4) keys.removeAt(random.bounded(int(keys.size())));
            // The letter keeps new keys apart from the numbers, and the round makes each one
            // unique, so no row is dropped as a repeat.
            if (round % 7 == 6) keys.insert(random.bounded(int(keys.size())), QStringLiteral("n%1").arg(round));
            // The key is drawn from the old rows, as the model has not yet been given the new
            // list. It may be the one just removed, in which case the index is not checked below.
            const QString watched = model.rows().at(random.bounded(model.count())).key;
            QPersistentModelIndex held(model.index(model.indexOf(watched)));
            Signals s(model);
            model.setRows(toRows(keys));
            for (int i = 0; i < keys.size(); ++i) QCOMPARE(model.rows().at(i).key, keys.at(i));
            if (keys.contains(watched)) {
                QVERIFY(held.isValid());
                QCOMPARE(held.data(Qt::UserRole).toString(), watched);
            }
            // Holds for both kinds of round: a reorder is told either as at most 64 moves or as
            // one layout change.
            QVERIFY(s.moved.count() <= 64);
            QVERIFY(s.layout.count() <= 1);
            QCOMPARE(s.reset.count(), 0);
        }
        // Reversing is one layout change.
        std::reverse(keys.begin(), keys.end());
        // The model still holds the list of the last round. Reversing it would take a move for all
        // rows but one, far over the limit.
        Signals s(model);
        model.setRows(toRows(keys));
        QCOMPARE(s.layout.count(), 1);
        QCOMPARE(s.moved.count(), 0);
        QCOMPARE(model.rows().first().key, keys.first());
    }

    // A step from a known id goes to its neighbour, and at either end it stays on the same id.
    // With no current id, or one that is not in the list such as "zz", stepping down starts at the
    // first id and stepping up at the last.
    void cursorStepsAndStopsAtTheEnds() {
        const std::vector<std::string> ids{"a", "b", "c"};
        struct Case {
            std::optional<std::string> current;
            bool down;
            std::optional<std::string> next;
        };
        for (const Case& c : {Case{"c", true, "c"}, Case{"a", false, "a"}, Case{"a", true, "b"}, Case{"c", false, "b"},
                              Case{std::nullopt, true, "a"}, Case{std::nullopt, false, "c"}, Case{"zz", true, "a"},
                              Case{"zz", false, "c"}})
            QVERIFY2(ListCursor::step(c.current, ids, c.down) == c.next, c.current.value_or("-").c_str());
        // An empty list has no id to land on, so the result is empty even when a current id is
        // given.
        QVERIFY(ListCursor::step("a", {}, true) == std::nullopt);
    }
};

// Runs the tests on a core application without a GUI, which is enough as only models and signals
// are used. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "keyed_list_model_test.moc"
