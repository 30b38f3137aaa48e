// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/mascot_cheer.h"

#include <QTimer>
#include <cmath>

#include "app/app_context.h"

namespace quillmoor {

namespace {
// Plays the mood that follows a clean by feeding the clean's age to the mood rules. A start notes
// the clock's reading, then update works out the age, sets the mood and arms a single-shot timer
// that calls update again, until no further change is due. Nothing runs before a clock is set,
// either by the C++ constructor or when QML completes the component.
constexpr double stepSlack = 0.02;

MascotEvent cleanedAt(double age) {
    return MascotEvent{MascotEvent::Kind::cleaned, age};
}
}  // namespace

MascotCheer::MascotCheer(QObject* parent) : QObject(parent), step_(new QTimer(this)) {
    step_->setSingleShot(true);
    connect(step_, &QTimer::timeout, this, &MascotCheer::update);
}

MascotCheer::MascotCheer(Elapsed elapsed, QObject* parent) : MascotCheer(parent) {
    elapsed_ = std::move(elapsed);
    start();
}

void MascotCheer::componentComplete() {
    if (!elapsed_) elapsed_ = AppContext::ofViewModel(this).steadyClock();
    start();
}

void MascotCheer::start() {
    startedAt_ = elapsed_();
    update();
}

void MascotCheer::setBatch(const QString& batch) {
    if (batch == batch_) return;
    batch_ = batch;
    emit batchChanged();
    // Nothing shown, or not started yet (QML sets the batch before the component is complete):
    // the next batch, or the start, begins the cheer.
    if (batch_.isEmpty() || !elapsed_) return;
    start();
}

void MascotCheer::update() {
    if (!elapsed_) return;
    const double age = elapsed_() - startedAt_;
    // Only the age differs between calls; the other inputs are fixed, so the cheer does not depend
    // on the session.
    const MascotMood mood = mascotMood({.phase = std::nullopt,
                                        .headline = 0,
                                        .freePercent = 100,
                                        .lastEvent = cleanedAt(age),
                                        .idleSeconds = 0,
                                        .threshold = 10,
                                        .tracksCursor = true});
    const auto next = static_cast<MascotViewModel::Mood>(mood);
    if (next != mood_) {
        mood_ = next;
        emit moodChanged();
    }
    if (const auto due = mascotNextChange(cleanedAt(age))) {
        // A timer firing slightly early would read an age still before the change. The slack and
        // rounding up to whole milliseconds put the reading after it.
        step_->start(int(std::ceil((*due + stepSlack) * 1000)));
    } else {
        step_->stop();
    }
}

int MascotCheer::nextStepMs() const {
    return step_->isActive() ? step_->interval() : -1;
}

}  // namespace quillmoor
