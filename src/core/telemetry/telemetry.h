// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Telemetry: the one sink of anonymous usage events, and the sender of crash reports and
// feedback. Events go out only after the user opted in ("quillmoor.telemetry.optIn"); they wait in
// an in-memory queue of at most 500 and are POSTed to the backend's "events" function in batches
// of 50, at once when 20 are queued, else by one 60 s timer. A transient failure (network,
// "rate_limited", "server_error") keeps the batch and backs off 300 s; any other failure drops it.
//
// With no backend configured (no client) nothing is queued or sent, and feedback reports "not
// sent". Nothing here is persisted but the opt-in flag; queued events are lost at exit unless the
// flush at quit sends them within its 2 s.
//
// Thread: the GUI thread only. Every coroutine re-checks that the object is alive after each
// await, so a request that completes after the object was destroyed writes nothing.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/backend/backend_client.h"
#include "core/backend/device_info.h"
#include "core/telemetry/telemetry_event.h"
#include "platform/user_defaults.h"
#include "support/date.h"

namespace quillmoor {

// Starts a one-shot timer that calls `fire` after `delay` and returns the function that cancels
// it. Production counts on the continuous clock; tests fire timers by hand.
using StartTimer = std::function<std::function<void()>(std::chrono::milliseconds delay, std::function<void()> fire)>;

// The clocks Telemetry reads; empty members take the system's.
struct TelemetryClocks {
    std::function<Date()> now;                  // back-off
    std::function<std::int64_t()> unixSeconds;  // an event's "at"
    StartTimer startTimer;                      // the 60 s flush timer
};

class Telemetry : public QObject {
    Q_OBJECT
public:
    static constexpr const char* optInKey = "quillmoor.telemetry.optIn";
    static constexpr const char* askedKey = "quillmoor.telemetry.asked";
    static constexpr std::size_t queueLimit = 500;
    static constexpr std::size_t flushThreshold = 20;
    static constexpr std::size_t batchSize = 50;
    static constexpr double backOffSeconds = 300;
    static constexpr std::chrono::seconds timerDelay{60};
    static constexpr std::chrono::milliseconds quitLimit{2000};

    // `client` absent: no backend configured. `homes`: the account's home folders, redacted from
    // crash reports beside the fixed markers.
    Telemetry(std::optional<BackendClient> client, std::string machine, DeviceInfo device,
              platform::UserDefaults& defaults, TelemetryClocks clocks = {}, const std::vector<std::string>& homes = {},
              QObject* parent = nullptr);
    ~Telemetry() override;

    bool optIn() const;
    // Turning it off empties the queue and cancels the pending timer.
    void setOptIn(bool on);

    // Queues one event (when opted in and a backend is configured); never waits.
    void record(const TelemetryEvent& event);
    // Sends the queue batch by batch; returns when this flush has ended. Never fails.
    QCoro::Task<void> flush();
    // The flush at quit: at most 2 s in all, each request aborted at the time left.
    QCoro::Task<void> flushAtQuit();

    // One crash payload (JSON text): sent only when opted in, at most 256 KiB, a JSON object,
    // after redaction. No result.
    QCoro::Task<void> sendCrash(std::string data);
    // True when the backend accepted the feedback; false when the message is empty after
    // trimming, no backend is configured, or the request failed.
    QCoro::Task<bool> sendFeedback(std::string message, std::map<std::string, std::string> diagnostics,
                                   std::vector<std::string> folders);

    // What tests look at.
    std::vector<std::int64_t> queuedSeqs() const;
    bool timerPending() const { return static_cast<bool>(cancelTimer_); }
    bool flushing() const { return flushing_; }

private:
    struct Queued {
        std::int64_t seq = 0;
        std::string kind;
        JSONValue payload;
        std::int64_t at = 0;
    };

    QCoro::Task<void> runFlush(std::optional<std::chrono::nanoseconds> deadline);
    void cancelTimer();
    void removeThrough(std::int64_t seq);
    Json eventsBody(const std::vector<Queued>& batch) const;

    std::optional<BackendClient> client_;
    std::string machine_;
    DeviceInfo device_;
    platform::UserDefaults& defaults_;
    TelemetryClocks clocks_;
    std::vector<std::string> redactionMarkers_;
    std::deque<Queued> queue_;
    std::int64_t nextSeq_ = 0;
    bool flushing_ = false;
    std::function<void()> cancelTimer_;
    std::optional<Date> failedAt_;
};

}  // namespace quillmoor
