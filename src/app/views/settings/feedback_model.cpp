// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/feedback_model.h"

#include "core/session/session_loader.h"
#include "core/telemetry/telemetry.h"
#include "support/log.h"

namespace quillmoor {

// Runs one feedback send and keeps the preview current. watchSession ties the preview to the
// loader's present session, and sendTask moves through the states. sending_ blocks a second send
// while one is in flight, a failure leaves the sheet ready to send again, and a success sets sent_
// and starts the single-shot timer that asks for closing. cancelled_ is never reset, so after
// cancel no new send starts and a pending answer changes nothing.
FeedbackModel::FeedbackModel(QObject* parent) : QObject(parent) {
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(closeDelay);
    connect(&closeTimer_, &QTimer::timeout, this, &FeedbackModel::closeRequested);
}

FeedbackModel::~FeedbackModel() = default;

void FeedbackModel::setServices(SettingsServices* services) {
    if (services == services_) return;
    services_ = services;
    watchSession();
    emit servicesChanged();
    emit previewChanged();
}

void FeedbackModel::watchSession() {
    // This runs again on every session change, so both links are cut first; otherwise they would
    // pile up, and the findings of a replaced session would still refresh the preview.
    disconnect(sessionWatch_);
    disconnect(findingsWatch_);
    SessionLoader* loader = services_ ? services_->parts().loader.data() : nullptr;
    if (!loader) return;
    // The preview follows a scan that finishes while the sheet is open.
    sessionWatch_ = connect(loader, &SessionLoader::sessionChanged, this, [this] {
        watchSession();
        emit previewChanged();
    });
    if (auto* session = loader->session())
        findingsWatch_ = connect(session, &QuillmoorSession::findingsChanged, this, &FeedbackModel::previewChanged);
}

void FeedbackModel::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    emit messageChanged();
    // canSend depends on the text and is announced through stateChanged.
    emit stateChanged();
}

void FeedbackModel::setIncludeFolders(bool on) {
    if (on == includeFolders_) return;
    includeFolders_ = on;
    emit previewChanged();
}

bool FeedbackModel::canSend() const {
    return !sending_ && !message_.trimmed().isEmpty();
}

feedback::Payload FeedbackModel::payload() const {
    feedback::Inputs inputs;
    inputs.includeFolders = includeFolders_;
    if (services_) {
        const auto& parts = services_->parts();
        inputs.device = parts.device;
        inputs.systemName = parts.systemName;
        inputs.access = parts.hasAccess ? parts.hasAccess() : std::nullopt;
        if (parts.loader && parts.loader->session()) {
            inputs.findings = parts.loader->session()->findings();
            inputs.home = parts.loader->session()->home();
        }
    }
    return feedback::build(inputs);
}

void FeedbackModel::send() {
    sendTask();
}

QCoro::Task<void> FeedbackModel::sendTask() {
    if (!canSend() || sent_ || cancelled_ || !services_ || !services_->parts().telemetry) co_return;
    sending_ = true;
    failed_ = false;
    emit stateChanged();
    // One payload, built once: what the preview shows now is what is posted.
    feedback::Payload attached = payload();
    // The message and the attachment are locals of the coroutine, so they stay valid until the
    // answer even when the model is gone.
    std::string message = message_.toStdString();
    Telemetry* telemetry = services_->parts().telemetry;
    const QPointer<FeedbackModel> guard(this);
    auto posting = telemetry->sendFeedback(message, attached.diagnostics, attached.folders);
    const bool accepted = co_await posting;
    // The sheet went away meanwhile (closed, or cancelled): its answer has nowhere to go.
    if (!guard || cancelled_) co_return;
    sending_ = false;
    if (!accepted) {
        qCInfo(logApp) << "feedback was not sent; the sheet says so";
        failed_ = true;
        emit stateChanged();
        co_return;
    }
    sent_ = true;
    emit stateChanged();
    closeTimer_.start();
}

void FeedbackModel::cancel() {
    cancelled_ = true;
    // Cancelling a sheet that was already sent would otherwise emit closeRequested a second time
    // when the timer ran out.
    closeTimer_.stop();
    emit closeRequested();
}

}  // namespace quillmoor
