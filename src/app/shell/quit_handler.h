// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One way out of the application for every quit: the keyboard (Ctrl+Q), the last window closing,
// SIGTERM at logout and SIGINT. A running scan is cancelled at once; the cleaner stops before its
// next item and is given a bounded wait for the item in flight and its undo record; then the
// usage events get their short flush; then the settings are written; then the event loop ends.
//
// Thread: GUI thread. Signals reach it through a self-pipe, so the handler itself only writes.

#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <functional>
#include <memory>

namespace quillmoor {

class Cleaner;
class Telemetry;

class QuitHandler : public QObject {
    Q_OBJECT
public:
    struct Steps {
        std::function<void()> cancelScans;
        std::chrono::milliseconds cleanerLimit = std::chrono::seconds(10);
        Telemetry* telemetry = nullptr;  // may be null
        // Last before the loop ends: puts the settings' pending write on disk.
        std::function<void()> flushSettings;
        // The cleaner whose batches stop at quit (the session's); empty or null: none runs.
        std::function<std::shared_ptr<const Cleaner>()> cleaner;
    };

    explicit QuitHandler(Steps steps, QObject* parent = nullptr);
    ~QuitHandler() override;

    // Routes SIGTERM and SIGINT to requestQuit(). Once per process.
    void watchSignals();

    // Starts the quit once; later calls while it runs do nothing.
    void requestQuit();
    bool quitting() const { return quitting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    Steps steps_;
    bool quitting_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quillmoor
