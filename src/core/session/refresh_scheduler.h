// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// RefreshScheduler: keeps the findings fresh without the user asking. Every 900 s on the
// continuous clock (a tick is due one period after the previous one was due, however long its
// check took) it looks at the machine and the session; once a calendar day, on mains power, after
// two idle minutes, with the session not busy and no clean result on screen, it records the
// attempt and rescans at utility priority, then runs the weekly automatic clean when it is on and
// due. Nothing runs at start: the first check comes one period later.
//
// Thread: GUI thread. The tick holds the scheduler and the session weakly.

#include <QObject>
#include <QTimeZone>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/session/quillmoor_session.h"
#include "platform/user_defaults.h"
#include "support/date.h"
#endif

namespace quillmoor {

class RefreshScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr const char* lastAttemptKey = "quillmoor.refresh.lastAttempt";
    static constexpr std::chrono::seconds tickInterval{900};

    struct Sources {
        std::function<Date()> now;
        std::function<bool()> onAC;
        std::function<std::optional<double>()> idleSeconds;  // nullopt: unknown, counts as idle
        std::function<bool()> mainWindowVisible;
        // A wait on the continuous clock (one that keeps counting through suspend).
        std::function<QCoro::Task<void>(std::chrono::seconds)> sleep;
        // The reading of that clock, which the ticks are scheduled on (the continuous clock when unset).
        std::function<std::chrono::nanoseconds()> clock;
        QTimeZone zone = QTimeZone::systemTimeZone();

        // Mains power from /sys, the desktop's idle time, the continuous timer; the window query is
        // the caller's.
        static Sources live(std::function<bool()> mainWindowVisible);
    };

    RefreshScheduler(Sources sources, std::shared_ptr<platform::UserDefaults> defaults, QObject* parent = nullptr);
    ~RefreshScheduler() override;

    // Starts the endless tick; a second call does nothing.
    void start(QuillmoorSession& session);
    bool running() const { return started_; }

    // One tick's work: the refresh when due, then the automatic clean when due.
    QCoro::Task<void> check(QPointer<QuillmoorSession> session);

private:
    QCoro::Task<void> autoCleanIfDue(QPointer<QuillmoorSession> session);

    Sources sources_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    bool started_ = false;
};

}  // namespace quillmoor
