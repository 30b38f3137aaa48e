// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/mascot_cheer.h"

#include <QTimer>
#include <cmath>

namespace quillmoor {

namespace {
constexpr double stepSlack = 0.02;

MascotEvent cleanedAt(double age) {
    return MascotEvent{MascotEvent::Kind::cleaned, age};
}
}  // namespace

MascotCheer::MascotCheer(QObject* parent) : MascotCheer(nullptr, parent) {}

MascotCheer::MascotCheer(Elapsed elapsed, QObject* parent)
    : QObject(parent), elapsed_(std::move(elapsed)), step_(new QTimer(this)) {
    started_.start();
    if (!elapsed_) elapsed_ = [this] { return double(started_.elapsed()) / 1000.0; };
    step_->setSingleShot(true);
    connect(step_, &QTimer::timeout, this, &MascotCheer::update);
    startedAt_ = elapsed_();
    update();
}

void MascotCheer::setBatch(const QString& batch) {
    if (batch == batch_) return;
    batch_ = batch;
    emit batchChanged();
    if (batch_.isEmpty()) return;  // nothing shown: the next batch starts it
    startedAt_ = elapsed_();
    update();
}

void MascotCheer::update() {
    const double age = elapsed_() - startedAt_;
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
        step_->start(int(std::ceil((*due + stepSlack) * 1000)));
    } else {
        step_->stop();
    }
}

int MascotCheer::nextStepMs() const {
    return step_->isActive() ? step_->interval() : -1;
}

}  // namespace quillmoor
