// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/relative_date_texts.h"

#include <QTimeZone>
#include <cmath>
#include <limits>

namespace quillmoor {

namespace {

constexpr qint64 dayMs = 86'400'000;

qint64 msecs(Date date) {
    return static_cast<qint64>(std::llround(date.unix() * 1000.0));
}

}  // namespace

RelativeDateTexts::RelativeDateTexts(Date now)
    : RelativeDateTexts(QDateTime::fromMSecsSinceEpoch(msecs(now), QTimeZone::systemTimeZone())) {}

RelativeDateTexts::RelativeDateTexts(const QDateTime& now) {
    // A date in the system's zone object is worked out from its parsed rules; one in local time
    // asks the C library, which re-reads the zone file for every conversion.
    const QTimeZone zone = now.timeSpec() == Qt::LocalTime ? QTimeZone::systemTimeZone() : now.timeZone();
    now_ = now.toTimeZone(zone);
    const qint64 nowMs = now_.toMSecsSinceEpoch();
    offsetMs_ = qint64(now_.offsetFromUtc()) * 1000;
    wallNow_ = QDateTime::fromMSecsSinceEpoch(nowMs + offsetMs_, Qt::UTC);
    // The steps of a count compare instants no later than a day after now (a step further on is
    // more than a day past now on either clock), so that day must keep now's offset too.
    steadyFrom_ = std::numeric_limits<qint64>::min();
    steady_ = true;
    if (zone.hasTransitions()) {
        const auto next = zone.nextTransition(now_);
        if (next.atUtc.isValid() && next.atUtc.toMSecsSinceEpoch() <= nowMs + dayMs) steady_ = false;
        const auto previous = zone.previousTransition(now_.addMSecs(1));
        if (previous.atUtc.isValid()) steadyFrom_ = previous.atUtc.toMSecsSinceEpoch() + dayMs;
    }
}

QDateTime RelativeDateTexts::wall(qint64 ms) const {
    if (!steady_ || ms < steadyFrom_ || ms > now_.toMSecsSinceEpoch()) return {};
    return QDateTime::fromMSecsSinceEpoch(ms + offsetMs_, Qt::UTC);
}

QString RelativeDateTexts::text(Date date, DatePresentation presentation, DateUnits units) const {
    const qint64 ms = msecs(date);
    if (const QDateTime w = wall(ms); w.isValid()) {
        const qint64 day = w.date().toJulianDay();
        if (day > wallNow_.date().toJulianDay() - 2) return formatRelativeDate(w, wallNow_, presentation, units);
        const bool later = w.time() > wallNow_.time();
        const qint64 key = ((day * 2 + (later ? 1 : 0)) * 2 + qint64(presentation)) * 2 + qint64(units);
        if (const auto it = kept_.find(key); it != kept_.end()) return it->second;
        return kept_.emplace(key, formatRelativeDate(w, wallNow_, presentation, units)).first->second;
    }
    return formatRelativeDate(QDateTime::fromMSecsSinceEpoch(ms, now_.timeZone()), now_, presentation, units);
}

qint64 RelativeDateTexts::daysAgo(Date date) const {
    const qint64 ms = msecs(date);
    if (const QDateTime w = wall(ms); w.isValid()) return w.date().daysTo(wallNow_.date());
    return QDateTime::fromMSecsSinceEpoch(ms, now_.timeZone()).date().daysTo(now_.date());
}

}  // namespace quillmoor
