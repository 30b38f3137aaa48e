// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The raccoon's memory of the session's last notable event: a scan that finished, a clean that
// freed space, a clean that failed. The overview feeds it every phase change of the session; the
// mascot measures the moment's age to pick its mood. One per app context.
//
//   previous scanning, new ready         -> found, now
//   new done with a report not yet seen  -> cleaned (at least 1 byte freed or trashed), else failed
//                                           (failures listed), else nothing; the batch is marked
//                                           seen either way, so a report counts once, also across
//                                           appearances of the overview
//
// Thread: GUI thread.

#include <QDateTime>
#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

#include "core/mascot/mascot_mood.h"
#include "core/session/quillmoor_session.h"

namespace quillmoor {

class MascotMoments : public QObject {
    Q_OBJECT
public:
    struct Moment {
        MascotEvent::Kind kind = MascotEvent::Kind::found;
        QDateTime at;
        bool operator==(const Moment&) const = default;
    };
    using Clock = std::function<QDateTime()>;

    explicit MascotMoments(Clock clock = &QDateTime::currentDateTimeUtc, QObject* parent = nullptr);

    // Records what the change from `previous` (none on first appearance) to `phase` means.
    void observe(const QuillmoorSession::Phase& phase, const std::optional<QuillmoorSession::Phase>& previous);

    const std::optional<Moment>& last() const { return last_; }
    const std::optional<QUuid>& seenDone() const { return seenDone_; }
    // The last moment as the mood rules take it, aged against `now`; none without a moment.
    std::optional<MascotEvent> lastEvent(const QDateTime& now) const;

signals:
    // `last` changed to a different moment.
    void changed();

private:
    void record(MascotEvent::Kind kind);

    Clock clock_;
    std::optional<Moment> last_;
    std::optional<QUuid> seenDone_;
};

}  // namespace quillmoor
