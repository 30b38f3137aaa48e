// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SessionLoader: the application's single owner of the engine. It is made once at start-up with
// the long-lived services (telemetry), and its first load() builds the session's dependencies off
// the GUI thread, creates the session, installs its hooks and starts it. When the dependencies
// cannot be built it keeps the error's text instead, and never retries in this process.
//
// Thread: a QObject of the GUI thread.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/session/quillmoor_session.h"
#include "core/telemetry/telemetry.h"
#endif

namespace quillmoor {

class SessionLoader : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillmoor::QuillmoorSession* session READ session NOTIFY sessionChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    // The consent prompt for usage reports is presented while this is true; the prompt clears it
    // when it is dismissed.
    Q_PROPERTY(bool trackingPrompt READ trackingPrompt WRITE setTrackingPrompt NOTIFY trackingPromptChanged)

public:
    struct Services {
        // Builds the session's dependencies; blocking and may throw. Run on a background queue.
        std::function<QuillmoorSession::Deps()> buildDeps;
        std::shared_ptr<Telemetry> telemetry;
        // Whether the application is the active one; installed into the session.
        std::function<bool()> isAppActive = [] { return true; };
        // Awaited once the dependencies are built, before the session is made; unset: made at
        // once. A launch lets the window's first frame go first unless the session would have the
        // last scan to show in it.
        std::function<QCoro::Task<void>()> beforeSession;
        // Called once the session exists and its hooks are in place, before it starts (the
        // background refresh, the notification service).
        std::function<void(QuillmoorSession&)> sessionCreated;
        std::function<void(const CleanReport&)> cleanedInBackground;
        // Whether the consent prompt is due (asked once per run); unset: never.
        std::function<bool()> trackingPromptDue;
        // A wait on the continuous clock; the continuous timer unless a test sets it.
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
    };

    // How long after the first main window opens the consent prompt comes.
    static constexpr std::chrono::milliseconds trackingPromptDelay{700};

    explicit SessionLoader(Services services, QObject* parent = nullptr);
    ~SessionLoader() override;

    // Starts building the session's dependencies at once, off the GUI thread, so that the first
    // load() finds them built (a launch calls it before it builds its window). Later calls, and
    // calls after load(), do nothing.
    void prepare();
    // Loads and starts the session; only the first call in the process acts, with its `rescan`.
    void load(bool rescan);

    QuillmoorSession* session() const { return session_.get(); }
    const std::optional<std::string>& failure() const { return failure_; }
    QString failureText() const { return failure_ ? QString::fromStdString(*failure_) : QString(); }
    bool started() const { return started_; }
    Telemetry& telemetry() const { return *services_.telemetry; }

    // The first counted opening of a main window in this run considers the consent prompt: when it
    // is due then, `trackingPrompt` turns true 0.7 s later. Later calls do nothing, also when the
    // prompt becomes due meanwhile.
    void considerTrackingPrompt();
    bool trackingPrompt() const { return trackingPrompt_; }
    void setTrackingPrompt(bool shown);

    // Resolves when the session's start (the cached scan and, with rescan, the first scan) has
    // ended, or at once when there is nothing to wait for.
    QCoro::Task<void> loaded();

signals:
    void sessionChanged();
    void failureChanged();
    void loadEnded();
    void trackingPromptChanged();

private:
    QCoro::Task<void> run(bool rescan);

    using BuiltDeps = std::variant<QuillmoorSession::Deps, std::string>;  // the dependencies, or why not
    QCoro::Task<BuiltDeps> buildDeps();

    Services services_;
    // Builds the dependencies; gone with the loader, after a bounded wait for a build still running.
    DispatchQueue queue_{"quillmoor.loader", DispatchQueue::Kind::serial, QualityOfService::userInitiated, 0,
                         DispatchQueue::ownedLimit};
    std::optional<QCoro::Task<BuiltDeps>> preparing_;
    std::unique_ptr<QuillmoorSession> session_;
    std::optional<std::string> failure_;
    bool started_ = false;
    bool ended_ = false;
    bool trackingAsked_ = false;
    bool trackingPrompt_ = false;
};

}  // namespace quillmoor
