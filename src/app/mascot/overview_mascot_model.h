// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The overview's raccoon: its mood follows the session (phase, selected bytes, free share of the
// disk), the last moment the raccoon remembers, and how long the user has been away.
//
//   mood = mascotMood(phase, headline, free % (100 without a total), last moment aged against
//                     `now`, idle seconds, threshold 10, tracks the cursor)
//
// A child timer wakes when the moment's mood is next due to change (+ 20 ms, at most 5 s later):
// within 6 s of a moment it moves `now` on; it stores the idle time only when it crosses 120 s,
// so a resting raccoon is not redrawn. A new moment restarts the timer at once.
//
// The idle time comes from an injected source; unknown counts as awake (0 s), or the raccoon
// would sleep for ever where the desktop cannot tell.
//
// QML: `OverviewMascot { session: ...; size: 84 }` (OverviewMascot.qml) creates one; moments and
// idle source are the app context's. Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <functional>
#include <optional>

#include "app/mascot/mascot_moments.h"
#include "app/mascot/mascot_view_model.h"

class QTimer;

namespace quillmoor {

class OverviewMascotModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(quillmoor::MascotViewModel::Mood mood READ mood NOTIFY moodChanged)

public:
    using Clock = std::function<QDateTime()>;
    using IdleSource = std::function<std::optional<double>()>;

    static constexpr double idleThreshold = 120;
    static constexpr double freeThreshold = 10;
    static constexpr int longestWaitMs = 5000;

    explicit OverviewMascotModel(QObject* parent = nullptr);
    // For tests: their own moments, idle source and clock.
    OverviewMascotModel(MascotMoments* moments, IdleSource idle, Clock clock, QObject* parent = nullptr);

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    MascotViewModel::Mood mood() const { return mood_; }
    // Milliseconds until the timer wakes; -1 when it is not running.
    int nextWakeMs() const;
    double idleSeconds() const { return idle_; }

    // One turn of the loop: move `now` on near a moment, read the idle time, wait for the next step.
    void wake();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void sessionChanged();
    void moodChanged();

private:
    void start();
    void updateMood();

    QPointer<MascotMoments> moments_;
    IdleSource idleSource_;
    Clock clock_;
    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    QTimer* timer_;
    QDateTime now_;
    double idle_ = 0;
    bool complete_ = true;
    MascotViewModel::Mood mood_ = MascotViewModel::Smile;
};

}  // namespace quillmoor
