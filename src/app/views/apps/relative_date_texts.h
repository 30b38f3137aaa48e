// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Relative date texts of many records against one "now", on the calendar of now's time zone, in
// formatRelativeDate's words. Each calendar step in a zone costs a zone lookup; while no change
// of the zone's offset lies between a date and a day after now, the same steps on wall-clock
// times held in UTC give the same text for a fraction of the cost. Dates outside that span take
// the zone's own steps. Two days and more before today, a count of whole units depends only on
// the date's day and on whether its time of day lies after now's, so such texts are made once
// per day and kept.
//
// Thread: any; one object per thread.

#include <QDateTime>
#include <QString>
#include <unordered_map>

#include "app/components/text/formatters.h"
#include "support/date.h"

namespace quillmoor {

class RelativeDateTexts {
public:
    // `now` in local time is read in the system's zone; in another spec, in its own.
    explicit RelativeDateTexts(const QDateTime& now);
    explicit RelativeDateTexts(Date now);

    // `date` relative to now, as formatRelativeDate words it.
    QString text(Date date, DatePresentation presentation, DateUnits units) const;
    // Calendar days from the day of `date` to today, on the system's calendar.
    qint64 daysAgo(Date date) const;
    const QDateTime& now() const { return now_; }

private:
    // The date's wall-clock time written as UTC, when no offset change lies between it and a day
    // after now; else invalid.
    QDateTime wall(qint64 msecs) const;

    QDateTime now_;      // in the system's zone
    QDateTime wallNow_;  // now's wall-clock time as UTC
    qint64 offsetMs_ = 0;
    qint64 steadyFrom_ = 0;  // dates from here to now share now's offset with a day's margin
    bool steady_ = false;
    mutable std::unordered_map<qint64, QString> kept_;  // by day, time of day and words
};

}  // namespace quillmoor
