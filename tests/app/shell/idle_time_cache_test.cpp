// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/idle_time_cache.h"

#include <QTest>
#include <QThread>
#include <atomic>

using namespace quillmoor;

class IdleTimeCacheTest : public QObject {
    Q_OBJECT

private slots:
    // Readers never wait on the desktop: unknown until the first answer, then the latest one, and a
    // slow question is never asked twice at once.
    void readsTheLatestAnswerWithoutWaiting() {
        std::atomic<int> asked = 0;
        std::atomic<double> answer = 12.5;
        std::atomic<bool> slow = true;
        IdleTimeCache cache(
            [&]() -> std::optional<double> {
                ++asked;
                while (slow.load()) QThread::msleep(5);
                return answer.load();
            },
            std::chrono::hours(1));
        QVERIFY(!cache.latest());
        cache.refresh();
        cache.refresh();
        slow = false;
        QTRY_COMPARE(cache.latest(), std::optional<double>(12.5));
        QCOMPARE(asked.load(), 1);

        answer = 0.5;
        cache.refresh();
        QTRY_COMPARE(cache.latest(), std::optional<double>(0.5));
        QCOMPARE(asked.load(), 2);
    }
};

QTEST_GUILESS_MAIN(IdleTimeCacheTest)
#include "idle_time_cache_test.moc"
