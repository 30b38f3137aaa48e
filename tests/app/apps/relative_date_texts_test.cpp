// SPDX-License-Identifier: GPL-3.0-or-later
// Relative dates worked out on wall-clock times and kept per day read the same as the zone's own
// calendar steps, around offset changes too: zones with summer time (one of half an hour) and
// without, "now" on, just before and just after a change, dates over two years at odd hours.
#include "app/views/apps/relative_date_texts.h"

#include <QTest>
#include <QTimeZone>

using namespace quillmoor;

namespace {

Date at(qint64 ms) {
    return Date::fromUnix(double(ms) / 1000.0);
}

}  // namespace

class RelativeDateTextsTest : public QObject {
    Q_OBJECT

private slots:
    void sameTextsAsTheZonesOwnSteps() {
        for (const char* id : {"Europe/Berlin", "Australia/Lord_Howe", "America/Santiago", "UTC"}) {
            const QTimeZone zone(id);
            QVERIFY2(zone.isValid(), id);
            const QDateTime mid(QDate(2026, 1, 20), QTime(10, 17, 5), zone);
            std::vector<QDateTime> nows{mid, mid.addMonths(5).addSecs(7 * 3600)};
            if (zone.hasTransitions()) {
                const QDateTime change = zone.nextTransition(mid).atUtc.toTimeZone(zone);
                // on the change, an hour before it, half a day before, an hour and two days after
                for (const qint64 s : {0, -3600, -43'200, 3600, 2 * 86'400 + 1}) nows.push_back(change.addSecs(s));
            }
            for (const QDateTime& now : nows) {
                const RelativeDateTexts texts(now);
                const qint64 nowMs = now.toMSecsSinceEpoch();
                for (qint64 back = -3 * 3600; back < 2 * 366 * 24 * 3600; back += 13 * 3600 + 7 * 60 + 11) {
                    const qint64 ms = nowMs - back * 1000;
                    const QDateTime then = QDateTime::fromMSecsSinceEpoch(ms, zone);
                    for (const auto presentation : {DatePresentation::named, DatePresentation::numeric}) {
                        const QString expected = formatRelativeDate(then, now, presentation, DateUnits::wide);
                        const QString got = texts.text(at(ms), presentation, DateUnits::wide);
                        if (got != expected)
                            QFAIL(qPrintable(
                                QStringLiteral("%1, now %2, date %3: %4 instead of %5")
                                    .arg(id, now.toString(Qt::ISODate), then.toString(Qt::ISODate), got, expected)));
                    }
                    QCOMPARE(texts.daysAgo(at(ms)), then.date().daysTo(now.date()));
                }
            }
        }
    }

    void localTimeIsReadInTheSystemZone() {
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        const RelativeDateTexts texts(now);
        QCOMPARE(texts.now().timeZone(), QTimeZone::systemTimeZone());
        const Date yesterday = Date::fromUnix(double(QDateTime(QDate(2026, 3, 9), QTime(11, 0)).toSecsSinceEpoch()));
        QCOMPARE(texts.text(yesterday, DatePresentation::named, DateUnits::wide), QStringLiteral("yesterday"));
        QCOMPARE(texts.text(yesterday, DatePresentation::numeric, DateUnits::abbreviated), QStringLiteral("1 day ago"));
    }
};

QTEST_GUILESS_MAIN(RelativeDateTextsTest)
#include "relative_date_texts_test.moc"
