// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/action_progress.h"

#include <algorithm>
#include <cmath>

#include "app/components/text/formatters.h"
#include "core/session/quillmoor_session.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

// Turns an action's raw progress into clamped display values and gives them to the strip at once,
// and to a screen reader at a slower pace. Progress reaches follow by the session's signal, offer
// matches its action identity, and show replaces the display and signals only when something
// differs. Until begin has set an identity, offer turns everything down.
ActionProgressDisplay ActionProgressDisplay::of(const CleanProgress& progress) {
    CleanProgress shown(std::max(progress.total, 0));
    // The total is clamped first because it is the upper bound for done, and std::clamp needs its
    // bounds in order: 7 of -1 becomes 0 of 0.
    shown.done = std::clamp(progress.done, 0, shown.total);
    shown.bytesCleaned = bytes::atLeastZero(progress.bytesCleaned);
    shown.bytesRemoved = std::clamp<std::int64_t>(progress.bytesRemoved, 0, shown.bytesCleaned);

    ActionProgressDisplay out;
    out.done = shown.done;
    out.total = shown.total;
    out.fraction = shown.total >= 1 ? double(shown.done) / double(shown.total) : 0.0;
    // Cutting keeps 199 of 200 at 99 percent, so 100 appears only when done equals total.
    out.percent = int(std::trunc(out.fraction * 100));
    out.bytesCleaned = shown.bytesCleaned;
    out.figures =
        displayText(CleanCopy::progress(shown, [](std::int64_t bytes) { return formatBytes(bytes).toStdString(); }));
    out.value = QStringLiteral("%1 percent, %2 of %3").arg(out.percent).arg(out.done).arg(out.total);
    return out;
}

ActionProgress::ActionProgress(QObject* parent) : QObject(parent), display_(ActionProgressDisplay::of({})) {
    pace_.offer(display_.value);
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &ActionProgress::pace);
}

QUuid ActionProgress::begin(QuillmoorSession* session) {
    end();
    session_ = session;
    action_ = QUuid::createUuid();
    show(CleanProgress{});
    pace_.restart();
    // Needed although show may have called it: show returns early when the display is already at
    // zero, and the restarted pace must still get the value.
    pace();
    if (session_)
        connection_ = connect(session_, &QuillmoorSession::cleanProgressChanged, this, &ActionProgress::follow);
    return action_;
}

void ActionProgress::end() {
    disconnect(connection_);
    session_ = nullptr;
}

void ActionProgress::follow() {
    if (!session_) return;
    if (const auto progress = session_->cleanProgressOf(action_)) offer(*progress);
}

bool ActionProgress::offer(const CleanProgress& progress) {
    // Without the null test, progress carrying a null identity would match before the first begin.
    if (action_.isNull() || progress.action != action_) return false;
    show(progress);
    return true;
}

void ActionProgress::show(const CleanProgress& progress) {
    auto next = ActionProgressDisplay::of(progress);
    if (next == display_) return;
    display_ = std::move(next);
    emit changed();
    pace();
}

void ActionProgress::pace() {
    due_.stop();
    if (pace_.offer(display_.value, display_.total >= 1 && display_.done == display_.total))
        emit accessibleValueChanged();
    else if (const auto wait = pace_.heldBackFor(display_.value); wait.count() > 0)
        due_.start(wait);
}

}  // namespace quillmoor
