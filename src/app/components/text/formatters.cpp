// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/formatters.h"

#include <QTimeZone>
#include <algorithm>
#include <array>

namespace quillmoor {

namespace {

// Units above bytes and the fraction digits each is written with.
struct ByteUnit {
    const char* name;
    int fractionDigits;
};
// Smallest first, each 1000 times the one before: scaled walks up by index while multiplying its
// divisor by 1000.
constexpr std::array<ByteUnit, 6> byteUnits{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

constexpr std::uint64_t pow10(int n) {
    std::uint64_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

QString signedText(bool negative, const QString& text, const QLocale& locale) {
    return negative ? locale.negativeSign() + text : text;
}

}  // namespace

namespace {

// A byte count of 1000 or more in a unit: its magnitude rounded to the unit's fraction digits.
struct Scaled {
    bool negative = false;
    std::size_t unit = 0;
    std::uint64_t rounded = 0;  // in steps of the unit's last fraction digit
    int digits = 0;
};

// The magnitude in unsigned arithmetic, so the smallest 64-bit value does not overflow.
std::uint64_t magnitude(std::int64_t bytes) {
    // Two's complement negation: -5 gives 5, and the smallest value gives 2^63, which no signed
    // 64-bit integer holds.
    return bytes < 0 ? ~static_cast<std::uint64_t>(bytes) + 1 : static_cast<std::uint64_t>(bytes);
}

// In the smallest unit from `atLeast` on that keeps the rounded figure below 1000.
Scaled scaled(std::int64_t bytes, std::size_t atLeast = 0) {
    const std::uint64_t value = magnitude(bytes);
    std::size_t unit = 0;
    std::uint64_t divisor = 1000;
    // Stopping at the last unit also keeps the divisor in range: EB is 10^18, and another factor
    // of 1000 would overflow 64 bits.
    while (unit + 1 < byteUnits.size() && (unit < atLeast || value / divisor >= 1000)) {
        ++unit;
        divisor *= 1000;
    }
    for (;;) {
        const int digits = byteUnits[unit].fractionDigits;
        const std::uint64_t step = divisor / pow10(digits);
        // For 1,550,000 bytes in MB the step is 100,000: 15 whole steps and a remainder of 50,000,
        // which doubled reaches the step, so the result is 16, written "1.6 MB".
        const std::uint64_t rounded = value / step + ((value % step) * 2 >= step ? 1 : 0);
        // Rounding can reach 1000 although the division above did not. 999,950,000 bytes gives
        // 10,000 tenths of a MB, so the loop starts over in GB from the exact value, gets 100
        // hundredths and ends as "1 GB".
        if (rounded >= 1000 * pow10(digits) && unit + 1 < byteUnits.size()) {
            ++unit;
            divisor *= 1000;
            continue;
        }
        return {bytes < 0, unit, rounded, digits};
    }
}

// The fraction digits a figure needs: trailing zeros dropped.
int neededDigits(const Scaled& figure) {
    int shown = figure.digits;
    // With two digits, 150 has the fraction 50: one zero is dropped and 1 is returned. For 200
    // both go and the result is 0.
    for (std::uint64_t fraction = figure.rounded % pow10(figure.digits); shown > 0 && fraction % 10 == 0;
         fraction /= 10)
        --shown;
    return shown;
}

QString written(const Scaled& figure, int shown, const QLocale& locale) {
    const std::uint64_t whole = figure.rounded / pow10(figure.digits);
    // The division cuts digits off without rounding, so shown must lie between neededDigits and
    // the unit's digits: 7050 hundredths gives 5 for one digit and 50 for two.
    const std::uint64_t fraction = figure.rounded % pow10(figure.digits) / pow10(figure.digits - shown);
    QString text = locale.toString(qulonglong(whole));
    // The fraction is padded with zeros on the left, so 105 hundredths reads "1.05" and not "1.5".
    if (shown > 0)
        text += locale.decimalPoint() + QStringLiteral("%1").arg(qulonglong(fraction), shown, 10, QLatin1Char('0'));
    text += QLatin1Char(' ') + QLatin1String(byteUnits[figure.unit].name);
    return signedText(figure.negative, text, locale);
}

}  // namespace

QString formatBytes(std::int64_t bytes, const QLocale& locale) {
    const std::uint64_t value = magnitude(bytes);
    if (value < 1000) {
        const QString digits = locale.toString(qulonglong(value));
        return signedText(bytes < 0, digits + (value == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes")),
                          locale);
    }
    const Scaled figure = scaled(bytes);
    return written(figure, neededDigits(figure), locale);
}

std::pair<QString, QString> formatBytesAlike(std::int64_t a, std::int64_t b, const QLocale& locale) {
    if (magnitude(a) < 1000 && magnitude(b) < 1000) return {formatBytes(a, locale), formatBytes(b, locale)};
    // The larger figure's unit for both, each rounded in it; then the digits either needs.
    const std::size_t unit = std::max(magnitude(a) < 1000 ? std::size_t{0} : scaled(a).unit,
                                      magnitude(b) < 1000 ? std::size_t{0} : scaled(b).unit);
    // The smaller count is forced up to the shared unit: 500 MB beside 2 GB becomes 50 hundredths
    // of a GB.
    const Scaled first = scaled(a, unit);
    const Scaled second = scaled(b, unit);
    if (first.unit != second.unit) return {formatBytes(a, locale), formatBytes(b, locale)};
    // In that example the first figure needs one digit and the second none, so the pair reads "0.5
    // GB" and "2.0 GB".
    const int shown = std::max(neededDigits(first), neededDigits(second));
    return {written(first, shown, locale), written(second, shown, locale)};
}

QString formatCount(std::int64_t count, const QLocale& locale) {
    return locale.toString(qlonglong(count));
}

QString countNoun(std::int64_t count, const QString& singular, const QString& plural, const QLocale& locale) {
    // Only exactly 1 takes the singular; -1 takes the plural.
    return formatCount(count, locale) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

namespace {

// Largest first, in the same order as unitWords and the counts in formatRelativeDate, which share
// these indexes.
enum class Unit { year, month, week, day, hour, minute, second };

struct UnitWords {
    const char* wideOne;
    const char* wideMany;
    const char* shortOne;
    const char* shortMany;
    const char* lastWord;  // named presentation, one unit back; nullptr when the unit has none
    const char* nextWord;
};

constexpr std::array<UnitWords, 7> unitWords{{
    {"year", "years", "yr.", "yr.", "last year", "next year"},
    {"month", "months", "mo.", "mo.", "last month", "next month"},
    {"week", "weeks", "wk.", "wk.", "last week", "next week"},
    {"day", "days", "day", "days", "yesterday", "tomorrow"},
    {"hour", "hours", "hr.", "hr.", nullptr, nullptr},
    {"minute", "minutes", "min.", "min.", nullptr, nullptr},
    {"second", "seconds", "sec.", "sec.", nullptr, nullptr},
}};

// The largest whole count of `step` units from `cursor` that does not pass `later`, and the
// cursor moved by it.
template <typename Step>
qint64 wholeUnits(QDateTime& cursor, const QDateTime& later, qint64 guess, Step step) {
    // The guess must not be too low, because the loop only steps down. From 31 December to 1
    // January the year numbers differ by 1, but a full year passes the later date, so the count
    // drops to 0.
    qint64 n = std::max<qint64>(guess, 0);
    while (n > 0 && step(cursor, n) > later) --n;
    // All n units are added in one jump: two months from 31 January is 31 March, while single
    // steps through February would lose the day.
    cursor = step(cursor, n);
    return n;
}

}  // namespace

QString formatRelativeDate(const QDateTime& date, const QDateTime& now, DatePresentation presentation, DateUnits units,
                           const QLocale& locale) {
    const bool future = date > now;
    // Both dates move to one time zone, since the guesses below compare their calendar fields.
    // Ordering them first lets past and future share the same counting.
    const QDateTime earlier = (future ? now : date).toTimeZone(now.timeZone());
    const QDateTime later = (future ? date : now).toTimeZone(now.timeZone());

    // The cursor moves past the years, then the months, then the days, so each count covers only
    // what the larger units left over. The steps must stay in this order.
    QDateTime cursor = earlier;
    std::array<qint64, 7> counts{};
    counts[0] = wholeUnits(cursor, later, later.date().year() - cursor.date().year(),
                           [](const QDateTime& d, qint64 n) { return d.addYears(int(n)); });
    counts[1] = wholeUnits(
        cursor, later, (later.date().year() - cursor.date().year()) * 12 + later.date().month() - cursor.date().month(),
        [](const QDateTime& d, qint64 n) { return d.addMonths(int(n)); });
    const qint64 days = wholeUnits(cursor, later, cursor.date().daysTo(later.date()),
                                   [](const QDateTime& d, qint64 n) { return d.addDays(n); });
    // Weeks are split from the leftover days: 17 days become 2 weeks and 3 days.
    counts[2] = days / 7;
    counts[3] = days % 7;
    // Parts of a second are dropped, so dates 400 ms apart leave every count at zero.
    const qint64 seconds = std::max<qint64>(cursor.secsTo(later), 0);
    counts[4] = seconds / 3600;
    counts[5] = seconds % 3600 / 60;
    counts[6] = seconds % 60;

    std::size_t unit = 0;
    while (unit < counts.size() && counts[unit] == 0) ++unit;
    // With no difference, the numeric presentation falls back to the smallest unit, as in "0
    // seconds ago".
    if (unit == counts.size()) {
        if (presentation == DatePresentation::named) return QStringLiteral("now");
        unit = static_cast<std::size_t>(Unit::second);
    }
    const qint64 n = counts[unit];
    const UnitWords& words = unitWords[unit];
    // Smaller units are ignored here too: 1 day and 23 hours is "yesterday". Hours and below have
    // no such word and go on to the number.
    if (presentation == DatePresentation::named && n == 1 && words.lastWord)
        return QString::fromLatin1(future ? words.nextWord : words.lastWord);
    const bool wide = units == DateUnits::wide;
    const char* noun = n == 1 ? (wide ? words.wideOne : words.shortOne) : (wide ? words.wideMany : words.shortMany);
    const QString amount = formatCount(n, locale) + QLatin1Char(' ') + QLatin1String(noun);
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

QString unbreakable(QString text) {
    return text.replace(QLatin1Char(' '), QChar(0x00A0));
}

}  // namespace quillmoor
