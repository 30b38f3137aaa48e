// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/quit_handler.h"

#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <csignal>

#include "core/clean/cleaner.h"
#include "core/telemetry/telemetry.h"
#include "support/error_text.h"
#include "support/log.h"

namespace quillmoor {

namespace {
// Turns a quit request, from a signal or from Ctrl+Q, into one ordered shutdown. A signal handler
// writes a byte to a socket pair, a notifier wakes the event loop, and requestQuit() then runs as
// ordinary code, where locks and allocation are allowed. The steps run as a coroutine, so the
// event loop keeps turning while the cleaner and the telemetry finish. The pair is file-wide
// because a signal handler gets no object to work on.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    // The signal may land between a failed call and its errno check in the interrupted code, and
    // write() can change errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

QCoro::Task<void> quitSteps(QPointer<QuitHandler> handler, std::shared_ptr<const Cleaner> cleaner,
                            std::chrono::milliseconds cleanerLimit, QPointer<Telemetry> telemetry,
                            std::function<void()> flushSettings) {
    if (cleaner) {
        auto stopping = cleaner->shutdown(cleanerLimit);
        const bool cleanerDone = co_await stopping;
        if (!cleanerDone) qCWarning(logApp) << "quitting while a clean was still finishing its item";
    }
    // Checked only now, as the telemetry object may have gone during the wait for the cleaner.
    if (telemetry) co_await telemetry->flushAtQuit();
    (void)handler;
    // The last change (a setting, the refresh's attempt date) is on disk before the process can end.
    if (flushSettings) flushSettings();
    QCoreApplication::exit(0);
}
}  // namespace

QuitHandler::QuitHandler(Steps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {}

QuitHandler::~QuitHandler() = default;

void QuitHandler::watchSignals() {
    if (signalPipe[0] >= 0) return;
    // Non-blocking at both ends: a full buffer can't stall the signal handler, and the read loop
    // below ends once the pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qCWarning(logApp) << "SIGTERM can't be handled gracefully: no signal pipe:" << errorText(errno).c_str();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        qCInfo(logApp) << "quitting on a signal";
        requestQuit();
    });
    struct sigaction action {};
    // Handlers go in last, when the pair and its notifier are ready to take a byte.
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void QuitHandler::requestQuit() {
    if (quitting_) return;
    // Set before any step runs, so a request made from within a step returns at once.
    quitting_ = true;
    // A scan never delays exit: cancelled now, never waited for.
    if (steps_.cancelScans) steps_.cancelScans();
    run();
}

void QuitHandler::run() {
    // The coroutine gets its own copies of the steps, so it can finish even if this handler is
    // destroyed meanwhile.
    quitSteps(QPointer<QuitHandler>(this), steps_.cleaner ? steps_.cleaner() : nullptr, steps_.cleanerLimit,
              QPointer<Telemetry>(steps_.telemetry), steps_.flushSettings);
}

bool QuitHandler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
            // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of a
            // shortcut; quitting waits for that press. Ctrl+Shift+Q doesn't match, since the
            // modifiers must be exactly Control.
            if (event->type() == QEvent::KeyPress) requestQuit();
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quillmoor
