// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/mascot_moments_feed.h"

#include <QQmlEngine>

#include "app/app_context.h"
#include "app/components/tasks/session_link.h"

namespace quillmoor {

// Passes a session's phase changes to a MascotMoments, given by C++ or looked up in the app
// context when QML completes the component. Attaching needs both objects and does nothing while
// either is absent.
MascotMomentsFeed::MascotMomentsFeed(QObject* parent) : QObject(parent), complete_(false) {}

MascotMomentsFeed::MascotMomentsFeed(MascotMoments* moments, QObject* parent) : QObject(parent), moments_(moments) {}

void MascotMomentsFeed::componentComplete() {
    if (!moments_) {
        if (auto* context = AppContext::of(qmlEngine(this))) moments_ = context->store<MascotMoments>();
    }
    complete_ = true;
    attach();
}

void MascotMomentsFeed::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    emit sessionChanged();
    // Before completion the moments may not be known yet; componentComplete attaches whichever
    // session is set by then.
    if (complete_) attach();
}

void MascotMomentsFeed::attach() {
    if (!session_ || !moments_) return;
    // Dropping the old connections first keeps a repeated attach from observing one change twice.
    for (const auto& connection : sessionConnections_) disconnect(connection);
    sessionConnections_.clear();
    // With no previous phase, a session that is already ready does not count as a scan just
    // finished.
    moments_->observe(session_->phase(), std::nullopt);
    sessionConnections_ << connect(session_, &QuillmoorSession::phaseChanged, this,
                                   [this](const QuillmoorSession::Phase& previous) {
                                       if (moments_ && session_) moments_->observe(session_->phase(), previous);
                                   });
}

}  // namespace quillmoor
