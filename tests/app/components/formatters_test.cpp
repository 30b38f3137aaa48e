// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/formatters.h"

#include <QTest>
#include <QTimeZone>
#include <limits>

using namespace quillmoor;

// The byte, count and relative-date texts, with the C locale pinned so digits are the same on
// every machine.
class FormattersTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. Calls that pass no locale are compared with C locale text;
    // tests of another locale hand it over explicitly and leave this default alone.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void bytes_data() {
        // The column type must match QFETCH exactly, which is why the rows wrap their literals in
        // qint64().
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero is a number") << qint64(0) << "0 bytes";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("below a kilobyte") << qint64(999) << "999 bytes";
        // Units step by 1000, not 1024.
        QTest::newRow("a kilobyte") << qint64(1000) << "1 KB";
        // KB has no decimals, so 1.5 becomes 2 while 1.499 in the next row becomes 1.
        QTest::newRow("KB rounds half up") << qint64(1500) << "2 KB";
        QTest::newRow("KB rounds down") << qint64(1499) << "1 KB";
        // The unit is settled after rounding: 999.5 KB would round to 1000 KB and so moves up to 1
        // MB. One byte less, in the next row, stays at 999 KB.
        QTest::newRow("rounds up into MB") << qint64(999'500) << "1 MB";
        QTest::newRow("stays in KB") << qint64(999'499) << "999 KB";
        // MB keeps at most one decimal, so 1.54 becomes 1.5.
        QTest::newRow("MB one digit") << qint64(1'540'000) << "1.5 MB";
        QTest::newRow("MB trailing zero dropped") << qint64(2'000'000) << "2 MB";
        // The same carry with one decimal: 999.95 MB rounds to 1000.0 and becomes 1 GB.
        QTest::newRow("rounds up into GB") << qint64(999'950'000) << "1 GB";
        QTest::newRow("GB two digits") << qint64(1'234'567'890) << "1.23 GB";
        // GB keeps up to two decimals, and 1.205 rounds up to 1.21.
        QTest::newRow("GB one trailing zero dropped") << qint64(1'205'000'000) << "1.21 GB";
        // Still below 1000 GB after rounding, so the figure is not carried into the next unit.
        QTest::newRow("TB") << qint64(994'662'584'320) << "994.66 GB";
        QTest::newRow("PB") << qint64(3'000'000'000'000'000) << "3 PB";
        QTest::newRow("largest 64-bit") << std::numeric_limits<qint64>::max() << "9.22 EB";
        // Halves round away from zero, so a negative size reads as its positive twin with a minus
        // sign.
        QTest::newRow("negative") << qint64(-1'500) << "-2 KB";
        QTest::newRow("negative bytes") << qint64(-12) << "-12 bytes";
        // This value has no positive counterpart in 64 bits, so simply negating it to format the
        // magnitude would overflow.
        QTest::newRow("smallest 64-bit") << std::numeric_limits<qint64>::min() << "-9.22 EB";
    }
    void bytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
    }

    // Two figures read side by side: the larger one's unit and as many digits as either needs.
    void bytesAlike_data() {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // 70.51 needs two decimals, so 70.5 is padded to 70.50 to match it.
        QTest::newRow("a dropped zero kept") << qint64(70'500'000'000) << qint64(70'510'000'000) << "70.50 GB"
                                             << "70.51 GB";
        // Neither figure needs a second decimal, so both show one.
        QTest::newRow("zeros both drop") << qint64(70'500'000'000) << qint64(70'600'000'000) << "70.5 GB"
                                         << "70.6 GB";
        QTest::newRow("whole figures") << qint64(100'000'000'000) << qint64(97'000'000'000) << "100 GB"
                                       << "97 GB";
        // 980 MB alone would be written in MB; next to 1.03 GB it becomes 0.98 GB.
        QTest::newRow("the larger unit") << qint64(1'030'000'000) << qint64(980'000'000) << "1.03 GB"
                                         << "0.98 GB";
        QTest::newRow("equal") << qint64(5'000'000) << qint64(5'000'000) << "5 MB"
                               << "5 MB";
        // Below a kilobyte each figure still picks its own singular or plural.
        QTest::newRow("both below a kilobyte") << qint64(12) << qint64(1) << "12 bytes"
                                               << "1 byte";
        // Even zero takes the unit and decimals of its neighbour, giving 0.0 MB and not "0 bytes".
        QTest::newRow("one below a kilobyte") << qint64(1'500'000) << qint64(0) << "1.5 MB"
                                              << "0.0 MB";
    }
    void bytesAlike() {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The pair comes back in argument order, whichever is larger; the rows have the larger
        // figure on either side.
        const auto [x, y] = formatBytesAlike(a, b);
        QCOMPARE(x, first);
        QCOMPARE(y, second);
    }

    void bytesUseTheLocale() {
        const QLocale german(QLocale::German, QLocale::Germany);
        // The locale changes the decimal sign to a comma, while the unit stays as it is.
        QCOMPARE(formatBytes(1'540'000, german), QStringLiteral("1,5 MB"));
    }

    void counts_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("noun");
        QTest::newRow("zero") << qint64(0) << "0"
                              << "0"
                              << "0 files";
        QTest::newRow("one is singular") << qint64(1) << "1"
                                         << "1"
                                         << "1 file";
        QTest::newRow("two") << qint64(2) << "2"
                             << "2"
                             << "2 files";
        // The C locale does not group digits and US English does. countNoun is given no locale and
        // follows the default, so its number is ungrouped too.
        QTest::newRow("grouped") << qint64(1234567) << "1234567"
                                 << "1,234,567"
                                 << "1234567 files";
        // Only exactly 1 is singular; the sign is not ignored.
        QTest::newRow("negative one is plural") << qint64(-1) << "-1"
                                                << "-1"
                                                << "-1 files";
    }
    void counts() {
        QFETCH(qint64, count);
        QFETCH(QString, plain);
        QFETCH(QString, english);
        QFETCH(QString, noun);
        QCOMPARE(formatCount(count), plain);
        QCOMPARE(formatCount(count, QLocale(QLocale::English, QLocale::UnitedStates)), english);
        QCOMPARE(countNoun(count, QStringLiteral("file"), QStringLiteral("files")), noun);
    }

    void relativeDates_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("namedAbbreviated");
        QTest::addColumn<QString>("namedWide");
        QTest::addColumn<QString>("numericWide");
        // The rows are offsets from this moment, so it must equal the now in relativeDates. A
        // fixed date keeps the month and year rows independent of the day the test runs.
        const QDateTime now(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
        // No difference at all reads "now" in the named style, but the numeric style still counts
        // 0 seconds.
        QTest::newRow("same moment") << now << "now"
                                     << "now"
                                     << "0 seconds ago";
        QTest::newRow("seconds") << now.addSecs(-5) << "5 sec. ago"
                                 << "5 seconds ago"
                                 << "5 seconds ago";
        QTest::newRow("one minute") << now.addSecs(-60) << "1 min. ago"
                                    << "1 minute ago"
                                    << "1 minute ago";
        // 59 minutes 59 seconds stays at 59 minutes: the remainder is dropped, not rounded up to
        // an hour.
        QTest::newRow("minutes, seconds dropped") << now.addSecs(-(59 * 60 + 59)) << "59 min. ago"
                                                  << "59 minutes ago"
                                                  << "59 minutes ago";
        QTest::newRow("hours") << now.addSecs(-3 * 3600) << "3 hr. ago"
                               << "3 hours ago"
                               << "3 hours ago";
        // 23 hours before noon is 13:00 on the previous date. Elapsed time decides, so this is not
        // yet "yesterday".
        QTest::newRow("23 hours across midnight") << now.addSecs(-23 * 3600) << "23 hr. ago"
                                                  << "23 hours ago"
                                                  << "23 hours ago";
        // The named style has words for a single day, week, month or year; the numeric style
        // always writes the number.
        QTest::newRow("a day") << now.addDays(-1) << "yesterday"
                               << "yesterday"
                               << "1 day ago";
        QTest::newRow("days") << now.addDays(-3) << "3 days ago"
                              << "3 days ago"
                              << "3 days ago";
        QTest::newRow("a week") << now.addDays(-7) << "last week"
                                << "last week"
                                << "1 week ago";
        // 20 days are 2 full weeks with 6 days left over, which are dropped.
        QTest::newRow("weeks") << now.addDays(-20) << "2 wk. ago"
                               << "2 weeks ago"
                               << "2 weeks ago";
        // 15 February to 15 March 2026 is just 28 days, yet it counts as a month and not as 4
        // weeks.
        QTest::newRow("a month by the calendar") << now.addMonths(-1) << "last month"
                                                 << "last month"
                                                 << "1 month ago";
        QTest::newRow("months") << now.addMonths(-5).addDays(-3) << "5 mo. ago"
                                << "5 months ago"
                                << "5 months ago";
        QTest::newRow("a year") << now.addYears(-1) << "last year"
                                << "last year"
                                << "1 year ago";
        // 2 years and 11 months still reads as 2 years.
        QTest::newRow("years") << now.addYears(-2).addMonths(-11) << "2 yr. ago"
                               << "2 years ago"
                               << "2 years ago";
        QTest::newRow("future hours") << now.addSecs(2 * 3600) << "in 2 hr."
                                      << "in 2 hours"
                                      << "in 2 hours";
        QTest::newRow("future day") << now.addDays(1) << "tomorrow"
                                    << "tomorrow"
                                    << "in 1 day";
        // The date is given in Tokyo time but names an instant 90 seconds before now. Comparing
        // wall clocks instead would put it hours away.
        QTest::newRow("other time zone, same instant")
            << now.toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Tokyo"))).addSecs(-90) << "1 min. ago"
            << "1 minute ago"
            << "1 minute ago";
    }
    void relativeDates() {
        QFETCH(QDateTime, date);
        QFETCH(QString, namedAbbreviated);
        QFETCH(QString, namedWide);
        QFETCH(QString, numericWide);
        const QDateTime now(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
        // The three calls share one date and now, so differences between the texts come from the
        // style and unit length alone.
        QCOMPARE(formatRelativeDate(date, now, DatePresentation::named, DateUnits::abbreviated), namedAbbreviated);
        QCOMPARE(formatRelativeDate(date, now, DatePresentation::named, DateUnits::wide), namedWide);
        QCOMPARE(formatRelativeDate(date, now, DatePresentation::numeric, DateUnits::wide), numericWide);
    }

    // Months are counted on the calendar, a month from the 31st ending on the last day of a
    // shorter month: 31 January to 27 February is 3 weeks, to 28 February a month.
    void monthsFollowTheCalendar() {
        const QDateTime jan31(QDate(2026, 1, 31), QTime(9, 0), QTimeZone::utc());
        const QDateTime feb27(QDate(2026, 2, 27), QTime(9, 0), QTimeZone::utc());
        // 27 days are 3 full weeks and 6 days over.
        QCOMPARE(formatRelativeDate(jan31, feb27, DatePresentation::numeric, DateUnits::wide),
                 QStringLiteral("3 weeks ago"));
        // One day later the span is 28 days, which would read as 4 weeks if the month were not
        // checked first.
        QCOMPARE(formatRelativeDate(jan31, feb27.addDays(1), DatePresentation::numeric, DateUnits::wide),
                 QStringLiteral("1 month ago"));
    }
};

// These tests only format text, so a core application without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(FormattersTest)
#include "formatters_test.moc"
