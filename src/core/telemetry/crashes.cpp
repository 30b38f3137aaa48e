// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/crashes.h"

#include "core/telemetry/telemetry.h"

namespace quillmoor {

// Moves payloads from the calling thread to this object's thread with a queued call, then sends
// them one at a time, each finished before the next starts.
Crashes::Crashes(Telemetry& telemetry, QObject* parent) : QObject(parent), telemetry_(&telemetry) {}

void Crashes::didReceive(std::vector<std::string> payloads) {
    if (payloads.empty()) return;
    QMetaObject::invokeMethod(
        this, [this, payloads = std::move(payloads)] { send(telemetry_, payloads); }, Qt::QueuedConnection);
}

QCoro::Task<void> Crashes::send(QPointer<Telemetry> telemetry, std::vector<std::string> payloads) {
    for (std::string& data : payloads) {
        // Telemetry can be destroyed while a send is suspended, so the guarded pointer is tested
        // before each payload.
        if (!telemetry) co_return;
        // Named, not awaited as a temporary (g++ 12).
        QCoro::Task<void> sending = telemetry->sendCrash(std::move(data));
        co_await std::move(sending);
    }
}

}  // namespace quillmoor
