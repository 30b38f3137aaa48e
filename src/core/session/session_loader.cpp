// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/session_loader.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <exception>

#include "support/continuous_timer.h"
#include "support/dispatch_queue.h"
#include "support/log.h"
#include "support/off_main.h"

namespace quillmoor {

namespace {
// A free function taking its arguments by value: the coroutine keeps its own copies while it waits
// and reaches the loader only through the guarded pointer, so the loader may be destroyed
// meanwhile.
QCoro::Task<void> presentTrackingPrompt(QPointer<SessionLoader> loader,
                                        std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep) {
    auto waiting = sleep(SessionLoader::trackingPromptDelay);
    co_await waiting;
    if (loader) loader->setTrackingPrompt(true);
}
}  // namespace

SessionLoader::SessionLoader(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (!services_.sleep) services_.sleep = &ContinuousTimer::sleep;
}

SessionLoader::~SessionLoader() = default;

void SessionLoader::prepare() {
    // `started_` is needed beside `preparing_`: run() clears `preparing_` once the build is in,
    // and a late call would otherwise build a second set.
    if (started_ || preparing_) return;
    preparing_.emplace(buildDeps());
}

// Exceptions become text inside the result, so a failure during prepare() is held quietly until
// run() awaits the task and reports it.
QCoro::Task<SessionLoader::BuiltDeps> SessionLoader::buildDeps() {
    // Named, not a temporary inside the co_await expression (g++ 12 destroys those twice).
    std::function<QuillmoorSession::Deps()> build = services_.buildDeps;
    try {
        co_return co_await offMain(queue_, build);
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    } catch (...) {
        co_return std::string("An unknown error kept the app from starting.");
    }
}

void SessionLoader::load(bool rescan) {
    if (started_) return;
    // Set before the queued call and never cleared, so a second load() in the same turn, or one
    // after a failure, does nothing.
    started_ = true;
    if (services_.telemetry) services_.telemetry->record(TelemetryEvent::launch());
    // Started from a queued call: the caller's turn ends before any step runs.
    QMetaObject::invokeMethod(
        this, [this, rescan] { run(rescan); }, Qt::QueuedConnection);
}

QCoro::Task<void> SessionLoader::run(bool rescan) {
    QPointer<SessionLoader> self(this);
    // Takes up the build prepare() began, or starts one now; either way there is a single build.
    if (!preparing_) preparing_.emplace(buildDeps());
    BuiltDeps built = co_await *preparing_;
    if (!self) co_return;
    preparing_.reset();
    // Points into `built`, which lives in the coroutine's frame, so it stays valid across the wait
    // for `beforeSession` below.
    auto* deps = std::get_if<QuillmoorSession::Deps>(&built);
    if (!deps) {
        const std::string error = std::get<std::string>(built);
        qCCritical(logSession) << "the session could not be built:" << error.c_str();
        // Both members are set before the signals, so a slot finds the text in place and a call to
        // loaded() from it returns at once.
        failure_ = error;
        ended_ = true;
        emit failureChanged();
        emit loadEnded();
        co_return;
    }

    if (services_.beforeSession) {
        auto waiting = services_.beforeSession();
        co_await waiting;
        if (!self) co_return;
    }
    auto session = std::make_unique<QuillmoorSession>(std::move(*deps));
    if (auto telemetry = services_.telemetry) {
        // The hook holds telemetry weakly: the session does not keep it alive, and events sent
        // after it is gone are dropped.
        std::weak_ptr<Telemetry> weak = telemetry;
        session->onEvent = [weak](const TelemetryEvent& event) {
            if (auto t = weak.lock()) t->record(event);
        };
    }
    session->isAppActive = services_.isAppActive;
    session->onCleanedInBackground = services_.cleanedInBackground;
    // Published only with its hooks installed, so a slot of `sessionChanged` never meets a
    // half-equipped session.
    session_ = std::move(session);
    emit sessionChanged();
    if (services_.sessionCreated) services_.sessionCreated(*session_);

    QPointer<QuillmoorSession> live(session_.get());
    co_await live->start(rescan);
    // The loader may be destroyed while the session starts; its members must not be touched then.
    if (!self) co_return;
    ended_ = true;
    emit loadEnded();
}

void SessionLoader::considerTrackingPrompt() {
    if (trackingAsked_) return;
    trackingAsked_ = true;
    if (!services_.trackingPromptDue || !services_.trackingPromptDue()) return;
    // The task is dropped, but a QCoro coroutine runs on to its end without its Task.
    presentTrackingPrompt(QPointer<SessionLoader>(this), services_.sleep);
}

void SessionLoader::setTrackingPrompt(bool shown) {
    if (trackingPrompt_ == shown) return;
    trackingPrompt_ = shown;
    emit trackingPromptChanged();
}

QCoro::Task<void> SessionLoader::loaded() {
    // Before load() or after the end there may be no `loadEnded` to come, so waiting for it could
    // last forever.
    if (!started_ || ended_) co_return;
    QPointer<SessionLoader> self(this);
    co_await qCoro(this, &SessionLoader::loadEnded);
    (void)self;
}

}  // namespace quillmoor
