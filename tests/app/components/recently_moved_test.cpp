// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/recently_moved.h"

#include <QSignalSpy>
#include <QTest>

using namespace quillmoor;

// Moved paths stay hidden until the result of a scan that started after the move is shown.
class RecentlyMovedTest : public QObject {
    Q_OBJECT

private slots:
    void clearsOnlyAfterALaterScansResult() {
        RecentlyMoved moved;
        QSignalSpy changed(&moved, &RecentlyMoved::changed);
        moved.begin(3);  // scan 3 runs while the move starts
        moved.record("/home/u/a", 10);
        moved.record("/home/u/a/inner", 4);  // below a moved folder: kept once, as the folder
        moved.record("/home/u/a", 12);
        QCOMPARE(moved.paths().size(), std::size_t(1));
        const std::int64_t results[] = {0, 2, 3};  // none yet, an older scan, the one that ran
        for (const std::int64_t shown : results) {
            moved.sync(shown);
            QVERIFY2(moved.contains("/home/u/a"), qPrintable(QString::number(shown)));
        }
        const int before = changed.count();
        moved.sync(4);
        QVERIFY(moved.paths().empty());
        QCOMPARE(changed.count(), before + 1);
        moved.sync(5);  // nothing left: no notify
        QCOMPARE(changed.count(), before + 1);
    }

    void anUndoStartsAnotherWait() {
        RecentlyMoved moved;
        moved.begin(1);
        moved.record("/home/u/a", 10);
        moved.begin(4);  // an undo while scan 4 runs
        moved.forget("/home/u/a");
        moved.record("/home/u/b", 3);
        moved.sync(4);
        QVERIFY(moved.contains("/home/u/b"));
        QVERIFY(!moved.contains("/home/u/a"));
        moved.sync(5);
        QVERIFY(!moved.contains("/home/u/b"));
    }
};

QTEST_GUILESS_MAIN(RecentlyMovedTest)
#include "recently_moved_test.moc"
