// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/overview_mascot_model.h"

#include <QQmlEngine>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/app_context.h"
#include "app/components/tasks/session_link.h"

namespace quillmoor {

namespace {
// Works out the overview raccoon's mood and schedules the moment to look again. The wake function
// refreshes the stored time and idle seconds, sets the single-shot timer for its next run and ends
// in updateMood, which combines them with the session's state. Session signals call updateMood
// directly, so they use the time and idle value of the latest wake. The loop starts once the
// moments are known: in the constructor when they are passed in, otherwise in componentComplete.
constexpr double stepSlack = 0.02;
constexpr qint64 momentWindowMs = 6000;
}  // namespace

OverviewMascotModel::OverviewMascotModel(QObject* parent)
    : OverviewMascotModel(nullptr, nullptr, &QDateTime::currentDateTimeUtc, parent) {
    complete_ = false;
}

// The clock must be callable, as it is read while the members are initialised; clock_ is declared
// before now_, and that order must stay.
OverviewMascotModel::OverviewMascotModel(MascotMoments* moments, IdleSource idle, Clock clock, QObject* parent)
    : QObject(parent),
      moments_(moments),
      idleSource_(std::move(idle)),
      clock_(std::move(clock)),
      timer_(new QTimer(this)),
      now_(clock_()) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &OverviewMascotModel::wake);
    if (moments_) start();
}

void OverviewMascotModel::componentComplete() {
    if (auto* context = AppContext::of(qmlEngine(this))) {
        // Only what was not injected is taken from the context.
        if (!moments_) moments_ = context->store<MascotMoments>();
        if (!idleSource_) idleSource_ = context->idleSource();
    }
    complete_ = true;
    if (moments_) start();
}

void OverviewMascotModel::start() {
    // start can run from both the constructor and componentComplete; the unique connection keeps
    // one change from waking the model twice.
    connect(moments_, &MascotMoments::changed, this, &OverviewMascotModel::wake, Qt::UniqueConnection);
    wake();
}

void OverviewMascotModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    if (session_) {
        for (auto signal : {&QuillmoorSession::headlineBytesChanged, &QuillmoorSession::diskChanged})
            sessionConnections_ << connect(session_, signal, this, &OverviewMascotModel::updateMood);
        sessionConnections_ << connect(session_, &QuillmoorSession::phaseChanged, this,
                                       &OverviewMascotModel::updateMood);
    }
    emit sessionChanged();
    updateMood();
}

void OverviewMascotModel::wake() {
    const QDateTime current = clock_();
    std::optional<MascotMoments::Moment> last;
    if (moments_) last = moments_->last();
    // With a moment 4 s old the stored time moves on; at 7 s it stays put, so the age given to the
    // mood stops growing.
    if (last && last->at.msecsTo(current) < momentWindowMs) now_ = current;

    // Unknown idle time counts as awake.
    const double seen = idleSource_ ? idleSource_().value_or(0.0) : 0.0;
    // Going from 0 to 130 s crosses the threshold and is stored; a later 140 s is on the same side
    // and is not. idleSeconds is therefore not a live reading.
    if ((seen > idleThreshold) != (idle_ > idleThreshold)) idle_ = seen;

    double wait = longestWaitMs / 1000.0;
    if (last) {
        const double age = double(last->at.msecsTo(current)) / 1000.0;
        // A change due in 1.5 s gives a wait of about 1.52 s, landing just past the step; one due
        // in 9 s is cut to 5 s so that idle time is still polled.
        if (const auto next = mascotNextChange(MascotEvent{last->kind, age})) wait = std::min(*next + stepSlack, wait);
    }
    // Starting a running timer replaces its pending timeout, so extra wakes never pile up.
    // Rounding up avoids firing before the step.
    timer_->start(int(std::ceil(std::max(wait, 0.0) * 1000)));
    updateMood();
}

int OverviewMascotModel::nextWakeMs() const {
    return timer_->isActive() ? timer_->interval() : -1;
}

void OverviewMascotModel::updateMood() {
    MascotInputs in;
    in.threshold = freeThreshold;
    in.tracksCursor = true;
    in.idleSeconds = idle_;
    if (session_) {
        in.phase = session_->phase().kind;
        in.headline = session_->headlineBytes();
        const DiskInfo disk = session_->disk();
        // 30 free of 400 gives 7.5 percent. A total below 1 counts as fully free, which also
        // avoids dividing by zero.
        in.freePercent = disk.total < 1 ? 100.0 : double(disk.available) / double(disk.total) * 100.0;
    }
    // Aged against the stored time, not the clock, so it agrees with the last wake.
    if (moments_) in.lastEvent = moments_->lastEvent(now_);
    const auto next = static_cast<MascotViewModel::Mood>(mascotMood(in));
    if (next == mood_) return;
    mood_ = next;
    emit moodChanged();
}

}  // namespace quillmoor
