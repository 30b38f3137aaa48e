// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/telemetry.h"

#include <ctime>

#include "core/telemetry/report_cleaning.h"
#include "support/continuous_timer.h"
#include "support/log.h"

namespace quillmoor {

namespace {

// Queues usage events in memory and posts them in batches, and sends crash reports and feedback on
// request. record() appends to queue_ and arranges a flush, by a queued call or by one timer.
// runFlush() does the sending for both flush variants: it copies a batch from the front and
// removes it by sequence number after the reply. flushing_ keeps two flushes from overlapping,
// failedAt_ holds flushes back after a transient failure, and the opt-in flag is read again before
// each batch. Crash reports and feedback bypass the queue.
constexpr std::size_t crashLimit = 262'144;

StartTimer continuousTimers(QObject* owner) {
    return [owner](std::chrono::milliseconds delay, std::function<void()> fire) -> std::function<void()> {
        // Owned by `owner`, so it dies with it. The QPointer turns null once the timer is deleted,
        // and a late cancel then does nothing.
        QPointer<ContinuousTimer> timer = new ContinuousTimer(delay, owner);
        QObject::connect(timer, &ContinuousTimer::fired, timer, [timer, fire = std::move(fire)] {
            timer->deleteLater();
            fire();
        });
        return [timer] {
            if (timer) timer->deleteLater();
        };
    };
}

// These failures keep the batch for a later flush; any other error makes runFlush() drop it.
bool isTransient(const BackendError& error) {
    if (error.kind() == BackendError::Kind::network) return true;
    return error.kind() == BackendError::Kind::server &&
           (error.message() == "rate_limited" || error.message() == "server_error");
}

}  // namespace

Telemetry::Telemetry(std::optional<BackendClient> client, std::string machine, DeviceInfo device,
                     platform::UserDefaults& defaults, TelemetryClocks clocks, const std::vector<std::string>& homes,
                     QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      machine_(std::move(machine)),
      device_(std::move(device)),
      defaults_(defaults),
      clocks_(std::move(clocks)),
      redactionMarkers_(report::redactionMarkers(homes)) {
    if (!clocks_.now) clocks_.now = &Date::now;
    if (!clocks_.unixSeconds) clocks_.unixSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    if (!clocks_.startTimer) clocks_.startTimer = continuousTimers(this);
}

Telemetry::~Telemetry() {
    cancelTimer();
}

bool Telemetry::optIn() const {
    return defaults_.boolValue(optInKey).value_or(false);
}

void Telemetry::setOptIn(bool on) {
    defaults_.set(optInKey, on);
    if (on) return;
    // A batch already posted is not recalled. nextSeq_ keeps counting, so when its reply arrives,
    // removeThrough() cannot remove events recorded after a new opt-in.
    queue_.clear();
    cancelTimer();
}

void Telemetry::record(const TelemetryEvent& event) {
    if (!optIn() || !client_) return;
    queue_.push_back(Queued{nextSeq_++, event.wireKind(), event.payload(), clocks_.unixSeconds()});
    while (queue_.size() > queueLimit) queue_.pop_front();
    // The 20th waiting event asks for a flush without waiting for the timer. Further events post
    // further calls, which return early while a flush runs or the back-off lasts.
    if (queue_.size() >= flushThreshold) {
        // Started through the event loop so that record() never sends from inside its caller.
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
        return;
    }
    if (cancelTimer_) return;
    QPointer<Telemetry> self(this);
    cancelTimer_ = clocks_.startTimer(timerDelay, [self] {
        if (!self) return;
        // Cleared first, so that runFlush() does not cancel a timer that has already fired.
        self->cancelTimer_ = nullptr;
        self->flush();
    });
}

QCoro::Task<void> Telemetry::flush() {
    return runFlush(std::nullopt);
}

QCoro::Task<void> Telemetry::flushAtQuit() {
    const auto deadline = ContinuousTimer::bootClock() + std::chrono::nanoseconds(quitLimit);
    return runFlush(deadline);
}

QCoro::Task<void> Telemetry::runFlush(std::optional<std::chrono::nanoseconds> deadline) {
    QPointer<Telemetry> self(this);
    cancelTimer();
    if (!optIn() || flushing_ || !client_) co_return;
    if (failedAt_) {
        const Date now = clocks_.now();
        // With a failure at 1000 s, a flush at 1299 s returns and one at 1300 s sends. A clock set
        // back to before the failure ends the back-off, which could otherwise last far longer than
        // 300 s.
        if (now >= *failedAt_ && now.since(*failedAt_) < backOffSeconds) co_return;
    }
    flushing_ = true;
    while (optIn() && !queue_.empty()) {
        // A copy in the coroutine frame: it outlasts the Telemetry object if that is destroyed
        // during the wait, and the shortened timeout stays out of client_.
        BackendClient client = *client_;
        if (deadline) {
            const auto left = *deadline - ContinuousTimer::bootClock();
            // The cast below cuts to whole milliseconds: 1500.7 ms left gives a timeout of 1500
            // ms, and a rest under 1 ms would give 0. Events not sent stay in the queue.
            if (left <= std::chrono::milliseconds(1)) break;
            client = client.withTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(left));
        }
        const std::size_t count = std::min(batchSize, queue_.size());
        const std::vector<Queued> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        const std::int64_t last = batch.back().seq;
        Json body = eventsBody(batch);
        std::string function = "events";  // named: g++ 12 may destroy a co_await's temporaries twice
        const std::optional<BackendError> error = co_await client.post(function, std::move(body));
        // The object may have been destroyed during the wait, so members may be touched only after
        // this check.
        if (!self) co_return;
        if (!error) {
            failedAt_.reset();
            // Removal goes by number, not by count: if overflow dropped 0 to 4 while batch 0 to 49
            // was out, this removes 5 to 49, whereas popping 50 entries would also lose 50 to 54.
            removeThrough(last);
            continue;
        }
        if (isTransient(*error)) {
            qCInfo(logTelemetry) << "Usage events not sent, retrying in 300 s:"
                                 << (error->kind() == BackendError::Kind::network ? "network"
                                                                                  : error->message().c_str());
            failedAt_ = clocks_.now();
            flushing_ = false;
            co_return;
        }
        qCWarning(logTelemetry) << "The backend refused a batch of" << count << "usage events; it is dropped.";
        // If it were kept, a refused batch would stay at the front and hold up the events behind
        // it.
        removeThrough(last);
    }
    flushing_ = false;
}

QCoro::Task<void> Telemetry::sendCrash(std::string data) {
    if (!optIn() || !client_ || data.size() > crashLimit) co_return;
    JSONValue payload;
    try {
        payload = json::parse(data);
    } catch (const DecodingError&) {
        qCInfo(logTelemetry) << "A crash report that is not JSON was not sent.";
        co_return;
    }
    if (!payload.is_object()) co_return;
    Json body{{"machine", machine_},
              {"appVersion", device_.appVersion},
              {"osVersion", device_.osVersion},
              {"payload", report::redacted(payload, redactionMarkers_)}};
    // Held in the coroutine frame for the wait. Nothing after the await touches a member, so there
    // is no need to check that the object is still alive.
    const BackendClient client = *client_;
    std::string function = "crash";
    const std::optional<BackendError> error = co_await client.post(function, std::move(body));
    if (error) qCInfo(logTelemetry) << "A crash report was not accepted by the backend.";
}

// Does not ask for the opt-in, unlike events and crash reports. The message is checked first, so
// an empty one returns false without the warning about the backend.
QCoro::Task<bool> Telemetry::sendFeedback(std::string message, std::map<std::string, std::string> diagnostics,
                                          std::vector<std::string> folders) {
    const std::optional<std::string> text = report::feedbackMessage(message);
    if (!text) co_return false;
    if (!client_) {
        qCWarning(logTelemetry) << "Feedback not sent: no backend is configured in this build.";
        co_return false;
    }
    Json diagnosticsJson = Json::object();
    for (const auto& [key, value] : report::feedbackDiagnostics(diagnostics)) diagnosticsJson[key] = value;
    Json body{{"machine", machine_},
              {"appVersion", device_.appVersion},
              {"osVersion", device_.osVersion},
              {"message", *text},
              {"diagnostics", std::move(diagnosticsJson)}};
    if (const auto kept = report::feedbackFolders(folders); !kept.empty()) body["folders"] = kept;
    const BackendClient client = *client_;
    std::string function = "feedback";
    const std::optional<BackendError> error = co_await client.post(function, std::move(body));
    if (error) qCWarning(logTelemetry) << "Feedback was not accepted by the backend.";
    co_return !error;
}

std::vector<std::int64_t> Telemetry::queuedSeqs() const {
    std::vector<std::int64_t> seqs;
    for (const auto& queued : queue_) seqs.push_back(queued.seq);
    return seqs;
}

void Telemetry::cancelTimer() {
    if (!cancelTimer_) return;
    // Moved out and cleared before the call, so a second cancel from within it finds nothing. The
    // explicit null is needed because a moved-from std::function has an unspecified state.
    auto cancel = std::move(cancelTimer_);
    cancelTimer_ = nullptr;
    cancel();
}

void Telemetry::removeThrough(std::int64_t seq) {
    while (!queue_.empty() && queue_.front().seq <= seq) queue_.pop_front();
}

Json Telemetry::eventsBody(const std::vector<Queued>& batch) const {
    Json events = Json::array();
    for (const auto& queued : batch) {
        events.push_back(Json{{"kind", queued.kind}, {"payload", queued.payload}, {"at", queued.at}});
    }
    return Json{{"machine", machine_}, {"appVersion", device_.appVersion}, {"events", std::move(events)}};
}

}  // namespace quillmoor
