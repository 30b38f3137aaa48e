// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/mascot_moments.h"

namespace quillmoor {

using Kind = QuillmoorSession::Phase::Kind;

// Turns phase changes of the session into one remembered event. The observe method decides which
// changes count, record stamps them with the clock, and lastEvent turns that time into an age in
// seconds. A new moment replaces the one before.
MascotMoments::MascotMoments(Clock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {}

void MascotMoments::observe(const QuillmoorSession::Phase& phase,
                            const std::optional<QuillmoorSession::Phase>& previous) {
    if (previous && previous->is(Kind::scanning) && phase.is(Kind::ready)) record(MascotEvent::Kind::found);
    if (!phase.is(Kind::done)) return;
    const CleanReport& report = phase.report;
    if (seenDone_ == report.batch) return;
    seenDone_ = report.batch;
    // Freed bytes outweigh failures: a clean that did both counts as cleaned.
    if (report.cleanedBytes() >= 1) {
        record(MascotEvent::Kind::cleaned);
    } else if (!report.failures.empty()) {
        record(MascotEvent::Kind::failed);
    }
}

std::optional<MascotEvent> MascotMoments::lastEvent(const QDateTime& now) const {
    if (!last_) return std::nullopt;
    return MascotEvent{last_->kind, double(last_->at.msecsTo(now)) / 1000.0};
}

void MascotMoments::record(MascotEvent::Kind kind) {
    const Moment moment{kind, clock_()};
    // The same kind at the same clock reading is no change, so no signal goes out.
    if (last_ == moment) return;
    last_ = moment;
    emit changed();
}

}  // namespace quillmoor
